/*
 * Loads a picture file, keeps it at full size and draws a scaled copy whenever the box changes
 * size.
 */
#include "monitor/forms/picturebox.h"

#include <QFileInfo>

namespace monitor {

PictureBox::PictureBox(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
    // Keeps the size of the pixmap from influencing the layout, which would resize the box in
    // turn.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PictureBox::showFile(const QString& path)
{
    QPixmap picture;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        picture.load(path);
    if (picture.isNull()) {
        clearPicture();
        return;
    }
    m_path = path;
    // Every rescale starts from this original, so repeated resizing loses no detail.
    m_picture = picture;
    rescale();
}

void PictureBox::clearPicture()
{
    m_path.clear();
    m_picture = QPixmap();
    clear();
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    rescale();
}

void PictureBox::rescale()
{
    if (!m_picture.isNull())
        setPixmap(m_picture.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace monitor
