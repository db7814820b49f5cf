#pragma once

#include "devices/forms/controllerdialog.h"
#include "devices/shortmessage.h"

#include <QAbstractTableModel>

class QTableView;

namespace devices {

// The message slots of `news` as the grid shows them; every edit is stored at once.
class NewsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Slot, Used, Name, Card, Start, End, Text, ColumnCount };
    explicit NewsModel(QObject* parent = nullptr);
    void reload();
    const QList<NewsRow>& rows() const { return m_rows; }
    // Writes the chosen addressee's name and card number into the row.
    bool setAddressee(int row, const QString& name, const QString& card);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    bool store(int row, const QString& field, const QVariant& value);
    QList<NewsRow> m_rows;
};

// The message screen `news` ("發佈短訊"): edits the message slots, sends the
// ticked ones to the chosen controller and withdraws the current row's.
class FrmNews : public ControllerDialog {
    Q_OBJECT
public:
    // The screen, or nullptr (after telling the operator) when no door is in use.
    static FrmNews* create(QWidget* parent = nullptr);

private:
    explicit FrmNews(const QStringList& controllers, QWidget* parent);
    void send();
    void withdraw();

    QTableView* m_grid = nullptr;
    NewsModel* m_model = nullptr;
};

} // namespace devices
