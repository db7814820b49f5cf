#pragma once

#include <QLabel>
#include <QPixmap>

namespace monitor {

// A picture box that shows a picture file scaled to the box, keeping its
// proportions. picturePath() is the file shown (empty: none).
class PictureBox : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString picturePath READ picturePath)
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // Shows the file when it exists and reads as a picture; otherwise shows
    // nothing and picturePath() is empty.
    void showFile(const QString& path);
    void clearPicture();
    QString picturePath() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescale();
    QString m_path;
    QPixmap m_picture;
};

} // namespace monitor
