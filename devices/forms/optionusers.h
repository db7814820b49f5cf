#pragma once

#include "devices/forms/optionpage.h"
#include "devices/usergroups.h"

#include <QList>
#include <QStringList>

class QStandardItemModel;
class QTableView;

namespace devices {

// Page 6 of the editor, "授權用戶名單": the cards registered on the current
// door, read only. The rows are those of `shouquan` when the editor opened.
class AuthorisedPage : public OptionPage {
    Q_OBJECT
public:
    AuthorisedPage(const OptionState& state, QWidget* parent = nullptr);
    // Shows the rows of the door the editor's state names (none for a controller).
    void redraw() override;

    QTableView* grid() const { return m_grid; }

private:
    QList<AuthorisedRow> m_rows;
    QString m_shown;
    QStandardItemModel* m_model;
    QTableView* m_grid;
};

} // namespace devices
