/*
 * Puts cards on door controllers and takes them off again, keeping the order, customer and card
 * rows in step. Each action checks the order, works out the card's groups for a controller, talks
 * to it through overExchange(), and only after its acceptance changes the lines' registered flags.
 * storeState() then saves the order together with the marks of customer and card. A controller
 * takes one entry per card with four group slots, so lines that share a controller are handled
 * together. The two registering calls return true on success, but cancelAll() and cancelLine()
 * return true on failure.
 */
#include "cards/registration.h"

#include "cards/initmima.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

#include <algorithm>

namespace cards {

namespace {

const QString kRequired = QStringLiteral("所有的發卡過程都必須具有用戶姓名､卡號和門號。");
const QString kInfo = QStringLiteral("信息");

// Only the low byte is used, written as two uppercase hex digits: 25 gives "19".
QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// The indices of `lines` by controller, then door.
QList<int> bySetDoor(const QList<DoorLine>& lines)
{
    // Sorts indices rather than copies, so callers can set flags in the original list. Lines of
    // one controller end up next to each other, which registerAll() and cancelAll() rely on.
    QList<int> order;
    for (int i = 0; i < lines.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const DoorLine& x = lines.at(a);
        const DoorLine& y = lines.at(b);
        if (x.controller != y.controller)
            return x.controller < y.controller;
        return x.door < y.door;
    });
    return order;
}

void showStoreFailure(const rt::EngineError& error)
{
    rt::alert(QStringLiteral("保存失敗﹗") + (error.text.isEmpty() ? QString() : QStringLiteral("\n") + error.text),
              rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
}

} // namespace

// Year without century, month and day, each as a hex byte: 2025-12-31 gives "190C1F". A missing
// date gives six zeros.
QString validityText(const QDate& date)
{
    if (!date.isValid())
        return QStringLiteral("000000");
    return hex2(date.year() % 100) + hex2(date.month()) + hex2(date.day());
}

// Keeps at most six characters and does not pad a shorter PIN; a blank one becomes "FFFFFF".
QString cardPin(const QString& initialPin)
{
    const QString pin = initialPin.trimmed().left(6);
    return pin.isEmpty() ? QStringLiteral("FFFFFF") : pin;
}

QString configuredCardPin()
{
    return cardPin(initialPin());
}

// Each slot takes two characters, so the slot must be 0 to 3. The text is first brought to exactly
// eight characters, filled with 8. With "88888888", slot 1 and group "5" the result is "88058888".
QString withGroup(const QString& groups, int slot, const QString& group)
{
    QString s = groups.leftJustified(8, QLatin1Char('8'), true);
    s.replace(2 * slot, 2, group.left(2).rightJustified(2, QLatin1Char('0')));
    return s;
}

// "01028888" gives 1, 2, 88, 88. For type F the last two are set to 99 whatever the text holds,
// giving 1, 2, 99, 99.
QList<int> groupNumbers(const QString& groups, const QString& type)
{
    QList<int> numbers;
    for (int s = 0; s < 4; ++s)
        numbers << groups.mid(2 * s, 2).toInt();
    if (type.trimmed() == QLatin1String("F")) {
        numbers[2] = 99;
        numbers[3] = 99;
    }
    return numbers;
}

// Wraps the decimal number into a signed 32-bit value: "4294967295" becomes -1, while "0016777215"
// stays 16777215. Text that is not a number gives 0.
qint32 cardSerial(const QString& cardNo)
{
    return qint32(quint32(cardNo.trimmed().toULongLong()));
}

// The exchange must already be open. The encoded texts are held in local variables because the
// library call receives bare pointers into them. The library's result is passed on, and the
// callers here take 1 as accepted.
int sendCardEntry(devices::ControllerExchange& exchange, const CardEntry& entry, const QString& groups,
                  const QString& type)
{
    const QList<int> g = groupNumbers(groups, type);
    const QByteArray name = rt::encode(entry.name.trimmed());
    const QByteArray staffNo = rt::encode(entry.staffNo.trimmed());
    const QByteArray pin = rt::encode(entry.pin);
    const QByteArray limit = validityText(entry.validity).toLatin1();
    return ZqAddList(exchange.devNo(), cardSerial(entry.cardNo), name.constData(), staffNo.constData(),
                     pin.constData(), limit.constData(), g.at(0), g.at(1), g.at(2), g.at(3));
}

Registrar::Registrar(OrderEditor& editor, int baudRate, const QString& pin)
    : m_editor(editor), m_baudRate(baudRate), m_pin(pin)
{
}

// Refuses when the order, its customer, its card or its lines are missing, or when the card is
// reported lost. The cancelling calls ask without messages, so there a refusal is silent.
bool Registrar::checks(bool withMessages) const
{
    const Order& o = m_editor.order();
    if (!m_editor.hasOrder() || o.customer.trimmed().isEmpty() || o.cardNo.trimmed().isEmpty()) {
        if (withMessages)
            rt::prompter().messageBox(kRequired, rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return false;
    }
    if (o.state.trimmed() == kStateLost) {
        if (withMessages)
            rt::prompter().messageBox(QStringLiteral("〔") + o.cardNo.trimmed() + QStringLiteral("〕號卡已掛失﹐不能再註冊﹗"),
                                      rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return false;
    }
    if (m_editor.lines().isEmpty()) {
        if (withMessages)
            rt::prompter().messageBox(kRequired, rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return false;
    }
    return true;
}

CardEntry Registrar::entry() const
{
    const Order& o = m_editor.order();
    return { o.cardNo, o.name, o.staffNo, m_pin, o.validity };
}

void Registrar::controllerMessage(const QString& controller, bool beep) const
{
    if (beep)
        rt::prompter().beep();
    rt::prompter().messageBox(QStringLiteral("與[") + controller + QStringLiteral("]號控制器通訊失敗﹗"),
                              rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("通信錯誤"));
}

// Opens the line's controller, runs one command and closes it again, whether or not the command
// succeeded. The beep choice concerns only a failed open; a failed command always beeps. The
// caller need not report either failure again.
bool Registrar::overExchange(
    const DoorLine& line, bool beepOnOpen, const std::function<bool(devices::ControllerExchange&)>& command) const
{
    devices::ControllerExchange exchange(line.comm(), m_baudRate);
    if (!exchange.open()) {
        controllerMessage(line.controller, beepOnOpen);
        return false;
    }
    const bool ok = command(exchange);
    if (!ok)
        controllerMessage(line.controller, true);
    exchange.close();
    return ok;
}

// Saves changed line flags while the order keeps its state and the customer and card marks stay
// untouched, as needed when other doors remain registered.
bool Registrar::storeOrder()
{
    rt::EngineError error;
    if (m_editor.save(&error))
        return true;
    showStoreFailure(error);
    return false;
}

// Sets the state before saving because save() writes the order from memory. On failure the old
// state is put back, but the line flags stay, since they record what the controllers have already
// done.
bool Registrar::storeState(const QString& state, bool inUse, bool clearLost)
{
    const QString previous = m_editor.order().state;
    m_editor.order().state = state;
    const QString now = rt::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    rt::EngineError error;
    rt::Transaction transaction;
    bool ok = m_editor.save(&error);
    ok = ok
        && rt::Database::exec(QStringLiteral("UPDATE \"customer\" SET \"使用标记\" = ? WHERE \"用户编号\" = ?"),
                              { inUse ? 1 : 0, m_editor.order().customer }, &error);
    if (ok) {
        // The three statements take the same two values, time and card number. Only a logical
        // cancellation also clears the lost mark.
        const QString sql = inUse
            ? QStringLiteral("UPDATE \"card\" SET \"使用标记\" = 1, \"注册时间\" = ? WHERE \"卡编号\" = ?")
            : clearLost ? QStringLiteral("UPDATE \"card\" SET \"使用标记\" = 0, \"挂失标记\" = 0, \"注销时间\" = ? "
                                         "WHERE \"卡编号\" = ?")
                        : QStringLiteral("UPDATE \"card\" SET \"使用标记\" = 0, \"注销时间\" = ? WHERE \"卡编号\" = ?");
        ok = rt::Database::exec(sql, { now, m_editor.order().cardNo }, &error);
    }
    ok = ok && transaction.commit();
    if (!ok) {
        transaction.rollback();
        m_editor.order().state = previous;
        showStoreFailure(error);
    }
    return ok;
}

// Returns -1 both when the checks refuse and when the order has no such door.
int Registrar::checkedLine(const QString& door, bool withMessages) const
{
    return checks(withMessages) ? m_editor.lineOfDoor(door) : -1;
}

bool Registrar::registerLine(const QString& door)
{
    const int index = checkedLine(door, true);
    if (index < 0)
        return false;
    QList<DoorLine>& lines = m_editor.lines();
    // A copy, because storing the order reloads the list.
    const DoorLine selected = lines.at(index);
    // The entry carries the groups of the whole controller, so the registered neighbours must be
    // sent along or they would lose access. If door 0006 is registered with group 03 and door 0005
    // is added with 02, slot 2 gets 03 and slot 1 gets 02.
    QString groups = withGroup(kNoAccess, selected.slot(), selected.group);
    for (const DoorLine& l : std::as_const(lines))
        if (l.registered && l.controller == selected.controller)
            groups = withGroup(groups, l.slot(), l.group);

    const bool accepted = overExchange(selected, true, [&](devices::ControllerExchange& exchange) {
        return sendCardEntry(exchange, entry(), groups, selected.type) == 1;
    });
    if (!accepted)
        return false;
    lines[index].registered = true;
    // The result speaks for the controller alone; a storage failure has its own message and does
    // not change it.
    storeState(kStateRegistered, true, false);
    return true;
}

bool Registrar::registerAll()
{
    if (!checks(true))
        return false;
    const QString cardNo = m_editor.order().cardNo;
    const QString found = OrderEditor::registeredOrderOfCard(cardNo);
    if (!found.isEmpty()) {
        const QString question = QStringLiteral("[") + cardNo.trimmed()
            + QStringLiteral("]號卡已註冊。如果您想再次註冊﹐那麼\n當前的註冊將覆蓋原先的註冊。您是否想繼續﹖");
        if (rt::prompter().messageBox(question, rt::MB_YESNO | rt::MB_ICONQUESTION, kInfo) != rt::ID_YES)
            return false;
        // cancelAll() reports true for failure, so registering goes on only after false.
        bool failed;
        if (!m_editor.isNew() && found == m_editor.order().number) {
            failed = cancelAll();
        } else {
            // The card belongs to another stored order, which gets its own editor so that the
            // edits pending here are not disturbed.
            OrderEditor earlier;
            if (!earlier.load(found))
                return false;
            failed = Registrar(earlier, m_baudRate, m_pin).cancelAll();
        }
        if (failed)
            return false;
    }

    QList<DoorLine>& lines = m_editor.lines();
    const QList<int> walk = bySetDoor(lines);
    bool anyAccepted = false;
    // The inner loop moves the shared position past one controller's lines, so each round sends a
    // single entry. Doors 0004 and 0005 at controller 0001 and door 0008 at 0002 make two
    // exchanges. Address and type come from the first line of the group.
    for (int w = 0; w < walk.size();) {
        const DoorLine first = lines.at(walk.at(w));
        QString groups = kNoAccess;
        QList<int> ofController;
        for (; w < walk.size() && lines.at(walk.at(w)).controller == first.controller; ++w) {
            const DoorLine& l = lines.at(walk.at(w));
            groups = withGroup(groups, l.slot(), l.group);
            ofController << walk.at(w);
        }
        if (overExchange(first, true, [&](devices::ControllerExchange& exchange) {
                return sendCardEntry(exchange, entry(), groups, first.type) == 1;
            })) {
            anyAccepted = true;
            for (int i : std::as_const(ofController))
                lines[i].registered = true;
        }
    }
    // One accepting controller is enough to mark the order registered. Lines of a controller that
    // failed keep the flag they had.
    if (anyAccepted)
        storeState(kStateRegistered, true, false);
    return anyAccepted;
}

// Returns true when a controller could not be cleared, and false also when the checks refuse.
bool Registrar::cancelAll()
{
    if (!checks(false))
        return false;
    bool failure = false;
    QList<DoorLine>& lines = m_editor.lines();
    const QList<int> walk = bySetDoor(lines);
    QString done; // the controller whose first registered line was served
    bool servedAny = false;
    for (int i : walk) {
        const DoorLine line = lines.at(i);
        // Deleting the card clears the whole controller, so one exchange serves its lines, even if
        // it failed. servedAny is needed because an empty controller text would otherwise match
        // the initial value of done.
        if (!line.registered || (servedAny && line.controller == done))
            continue;
        done = line.controller;
        servedAny = true;
        const bool removed = overExchange(line, false, [&](devices::ControllerExchange& exchange) {
            const int result = ZqDelList(exchange.devNo(), cardSerial(m_editor.order().cardNo));
            // Besides 1, the result -11 also counts as the card being gone.
            return result == 1 || result == -11;
        });
        if (!removed) {
            failure = true;
            // The remaining controllers are still tried, but the order is then not marked
            // cancelled.
            continue;
        }
        for (DoorLine& l : lines)
            if (l.controller == line.controller)
                l.registered = false;
    }
    if (!failure)
        storeState(kStateCancelled, false, false);
    return failure;
}

// True means that the exchange failed or that other lines were still registered; false, that the
// order was marked cancelled or the request was refused beforehand.
bool Registrar::cancelLine(const QString& door)
{
    const int index = checkedLine(door, false);
    if (index < 0)
        return false;
    QList<DoorLine>& lines = m_editor.lines();
    const DoorLine selected = lines.at(index);
    bool failure = false;
    QString groups = kNoAccess;
    int registeredCount = 0;
    for (const DoorLine& l : std::as_const(lines)) {
        if (!l.registered)
            continue;
        ++registeredCount;
        // The selected door's slot is set to 88 and the other registered doors keep their groups.
        // With groups 01 in slot 0 and 02 in slot 1, cancelling slot 1 leaves 01 to be sent again.
        if (l.controller == selected.controller)
            groups = withGroup(groups, l.slot(), l.slot() == selected.slot() ? QStringLiteral("88") : l.group);
    }

    const bool removed = overExchange(selected, true, [&](devices::ControllerExchange& exchange) {
        // The last group of the controller gone, the card leaves its list; else the others stay.
        if (groups == kNoAccess) {
            const int result = ZqDelList(exchange.devNo(), cardSerial(m_editor.order().cardNo));
            return result == 1 || result == -11;
        }
        return sendCardEntry(exchange, entry(), groups, selected.type) == 1;
    });
    if (!removed)
        failure = true;
    // Counts over all controllers, the selected line included. More than one means the card
    // remains in use, so the customer and card marks must not be cleared.
    if (registeredCount > 1)
        failure = true;
    if (removed) {
        lines[index].registered = false;
        if (failure)
            storeOrder();
    }
    if (!failure)
        storeState(kStateCancelled, false, false);
    return failure;
}

// Changes only the records and contacts no controller, so the card may still be held there.
void Registrar::logicalCancel(const QString& door)
{
    const QString question = QStringLiteral("此方法是在不得已的情況下才用的。比如﹕\n相應機號的控制器發生機械故障時﹐\n"
                                            "造成此張卡號無法從控制器中物理註銷掉﹐\n影響此張卡號的再註冊使用。");
    if (rt::prompter().messageBox(question, rt::MB_YESNO | rt::MB_ICONQUESTION, QStringLiteral("警告")) != rt::ID_YES)
        return;
    QList<DoorLine>& lines = m_editor.lines();
    // Counted before the flag is cleared, so 1 means that no registered line remains once the
    // selected one is dropped. With more than one, the change stays pending in the editor and the
    // state is kept.
    const int count = int(std::count_if(lines.cbegin(), lines.cend(), [](const DoorLine& l) { return l.registered; }));
    const int index = m_editor.lineOfDoor(door);
    if (index >= 0 && lines.at(index).registered)
        lines[index].registered = false;
    if (count <= 1)
        storeState(kStateCancelled, false, true);
}

} // namespace cards
