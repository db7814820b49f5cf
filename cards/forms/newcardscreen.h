#pragma once

#include "cards/cardstock.h"
#include "cards/forms/intakescreen.h"
#include "cards/intake.h"

#include <QSortFilterProxyModel>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QEventLoop;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace cards {

// The in-use filter of the card list ("只顯示已使用的卡號"): it hides rows without
// rereading them, so pending rows and typed descriptions survive it.
class CardStockFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CardStockFilter(CardStockModel* source);
    void setOnlyUsed(bool only);
    bool onlyUsed() const { return m_onlyUsed; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    CardStockModel* m_source;
    bool m_onlyUsed = false;
};

// The words of a new-card screen, in traditional or simplified characters.
struct NewCardTexts {
    QStringList headers; // the six columns
    QString listTitle;
    QString onlyUsed;
    QString boxLabel;
    QString readButton;
    QString reading;
    QString portFailed;
    QString errorTitle;
    QString interrupted;
    QString notStored; // %1: the card number
    QString storeFailed; // the list's pending changes could not be stored
    QString font;
    static NewCardTexts traditional();
    static NewCardTexts simplified();
};

// What the new-card screens share: the card list with its filter, the status
// line, the card-number box, the reading loop that only Esc ends, and the
// closing that stores what is pending.
class NewCardScreen : public QWidget {
    Q_OBJECT
public:
    ~NewCardScreen() override;
    bool reading() const { return m_reading; }

protected:
    // When a card appended to the stock is stored: with each card, or when the screen closes.
    enum class Commit { WithEachCard, AtClosing };
    NewCardScreen(const QString& objectName, const NewCardTexts& texts, Commit commit, QWidget* parent);

    // A read button in the row of the card-number box, hidden and disabled.
    QPushButton* addReadButton(const QString& objectName);
    QHBoxLayout* topRow() const { return m_top; }
    // One reading started by `button`: opens the device, takes a card per pass
    // until Esc, closes. `portMessageWhenRefused`: a device that does not get
    // ready is reported like a port that does not open.
    void runReading(CardReading& reading, QPushButton* button, bool portMessageWhenRefused = false);
    // Appends `number` when no row of the stock holds it, as the screen commits;
    // `fromZero` lets the numbering search for a free number from 0. True when added.
    bool takeCard(const QString& number, bool fromZero = false);
    // Lifts the in-use filter, or puts it back as the check box says.
    void liftFilter(bool lifted);
    // Makes a row of the filtered list current (-1: the last).
    void selectRow(int row);
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    NewCardTexts m_texts;
    CardStockModel* m_model;
    CardStockFilter* m_filter;
    QTableView* m_grid;
    QLabel* m_status;
    QLineEdit* m_cardNo;
    QCheckBox* m_onlyUsed;

private:
    static constexpr int kHeight = 440;
    void fitCardColumns();
    void waitForKey(int ms);
    void finishScreen();

    Commit m_commit;
    CardIssueHold m_cardIssue;
    QHBoxLayout* m_top;
    bool m_finished = false;
    bool m_placed = false;
    bool m_reading = false;
    bool m_escape = false;
    QEventLoop* m_wait = nullptr;
};

} // namespace cards
