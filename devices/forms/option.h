#pragma once

#include "devices/exchange.h"
#include "devices/forms/optionpage.h"
#include "devices/paramedit.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace devices {

// The parameter editor `option` ("設置門/控制器參數"): the tree of the
// controllers and doors in use, seven pages (six for the current door, one for
// the current controller) and the buttons "複製參數" and "緊急開門".
// The screen's shared state is readable as properties (nodedoorid, nodesetid,
// ncommport, cnettype, cip), so that a dialog it opens finds the current door in
// its parent's `nodedoorid`.
class FrmOption : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString nodedoorid READ nodedoorid)
    Q_PROPERTY(QString nodesetid READ nodesetid)
    Q_PROPERTY(int ncommport READ ncommport)
    Q_PROPERTY(QString cnettype READ cnettype)
    Q_PROPERTY(QString cip READ cip)
public:
    static constexpr int kPages = 7;

    // The screen, opened on the first door of the tree; nullptr (after telling
    // the operator) when no door is in use.
    static FrmOption* create(QWidget* parent = nullptr);
    ~FrmOption() override;

    QString nodedoorid() const { return m_state.nodedoorid; }
    QString nodesetid() const { return m_state.nodesetid; }
    int ncommport() const { return m_state.ncommport; }
    QString cnettype() const { return m_state.cnettype; }
    QString cip() const { return m_state.cip; }
    const OptionState& state() const { return m_state; }

    // Page n (1 to 7) as the editor made it, and whether it is enabled for the operator.
    OptionPage* page(int n) const;
    bool pageEnabled(int n) const;
    // Brings page n (1 to 7) to the front, as a click on its tab.
    void showPage(int n);
    // Makes the tree node current as a click on it would.
    void chooseNode(QTreeWidgetItem* item);
    // The tree node of a door or controller number (4 digits), nullptr when absent.
    QTreeWidgetItem* nodeOf(const QString& number, bool controller) const;

protected:
    void done(int r) override;

private:
    explicit FrmOption(QWidget* parent);
    void build();
    void buildTree();
    void makeDoorCurrent(const QString& door);
    void doorChosen(QTreeWidgetItem* item);
    void controllerChosen(QTreeWidgetItem* item);
    void setPageEnabled(int n, bool enabled);
    void setDoorMode(bool doorMode);
    void pageChanged(int index);
    void redrawAll();
    bool saveAll();
    // Runs the check of the time box that has the focus; false when it refused the time.
    bool leaveTimeBox();
    void openCopyDialog();
    void emergencyOpen();

    OptionState m_state;
    DeviceScreenValues m_values;
    QTreeWidget* m_tree = nullptr;
    QTabWidget* m_pages = nullptr;
    QList<OptionPage*> m_page;
    QList<bool> m_enabled;
    QPushButton* m_copy = nullptr;
    QPushButton* m_openAll = nullptr;
    bool m_closed = false;
};

// Registers the screen `option`.
void registerOptionForm();

} // namespace devices
