/*
 * Lets the operator choose persons and cards, shows the door template and registers the chosen
 * pairs. The constructor fills the card list once, while persons are loaded through sortBy or
 * search and both end in showPersons. List items carry their raw fields as item data, from which
 * confirm rebuilds the records for runBatch. The confirm button follows the row counts of the two
 * chosen lists, through signals that the destructor cuts before the lists go.
 */
#include "cards/forms/unityord.h"
#include "cards/forms/sortoptions.h"

#include "cards/forms/intakescreen.h"
#include "devices/exchange.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/prompter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cards {

namespace {

// The person item: number, name, staff number, job title, department at their stored widths.
QString personItem(const BatchPerson& p)
{
    // This text is only for display: confirm reads the fields from the item data, so changing a
    // width here does not change what gets registered.
    return rt::padBytes(p.customer, 6) + QLatin1Char(' ') + rt::padBytes(p.name, 8) + QLatin1Char(' ')
        + rt::padBytes(p.staffNo, 11) + QLatin1Char(' ') + rt::padBytes(p.title, 18) + QLatin1Char(' ')
        + rt::padBytes(p.department, 18);
}

} // namespace

FrmUnityord::FrmUnityord(const QDate& validity, int baudRate, QWidget* parent)
    : QDialog(parent), m_validity(validity), m_baudRate(baudRate)
{
    setObjectName(QStringLiteral("frmUnityord"));
    setWindowTitle(QStringLiteral("統一註冊"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    devices::DeviceScreenValues values;
    values.open(baudRate); // hands the communication password over

    m_ok = new QPushButton(QStringLiteral("確定(&A)"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_persons = new tormic::MjPickerWidget(QStringLiteral("可選人員名單﹕"), QStringLiteral("選定人員名單﹕"), this);
    m_cards = new tormic::MjPickerWidget(QStringLiteral("可選卡片名單﹕"), QStringLiteral("選定卡片名單﹕"), this,
                                         QStringLiteral("1"));
    for (const BatchCard& c : availableCards()) {
        // The data holds the unpadded fields in the order confirm reads them back, sequence first
        // and card number second; both places must change together.
        auto* item = new QListWidgetItem(rt::padBytes(c.seq, 6) + QLatin1Char(' ') + c.cardNo);
        item->setData(Qt::UserRole, QStringList { c.seq, c.cardNo });
        m_cards->lstSource->addItem(item);
    }

    QHBoxLayout* sortBox = sortOptionsRow(
        this, [this](const QString& field) { sortBy(field); }, [this] { search(); });

    auto* grid = new QTableWidget(0, 3, this);
    grid->setObjectName(QStringLiteral("grdTemplate"));
    grid->setHorizontalHeaderLabels({ QStringLiteral("門號"), QStringLiteral("控制器編號"), QStringLiteral("應用群組") });
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QList<TemplateRow> rows = templateRows();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows.at(r).door));
        grid->setItem(r, 1, new QTableWidgetItem(rows.at(r).controller));
        grid->setItem(r, 2, new QTableWidgetItem(rows.at(r).group));
    }
    // An invalid date shows as an empty box, a valid one as for example 2030-01-31. The box is
    // read-only, and confirm passes on m_validity, not this text.
    auto* validityBox = new QLineEdit(validity.isValid() ? validity.toString(QStringLiteral("yyyy-MM-dd")) : QString(), this);
    validityBox->setObjectName(QStringLiteral("txtYouXiao"));
    validityBox->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_persons);
    layout->addLayout(sortBox);
    layout->addWidget(m_cards);
    layout->addWidget(new QLabel(QStringLiteral("通行權限﹕ 權限設置"), this));
    layout->addWidget(grid);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("有效期限﹕"), this));
    bottom->addWidget(validityBox);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(m_ok, &QPushButton::clicked, this, &FrmUnityord::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ends in showPersons, which uses m_persons and m_ok, so both must exist by now.
    sortBy(m_sortField);
    // Each picker keeps its own move buttons; "確定" needs both chosen lists, so
    // the pickers drive hidden stand-ins and the dialog decides it from the counts.
    auto* personsOk = new QPushButton(this);
    auto* cardsOk = new QPushButton(this);
    personsOk->hide();
    cardsOk->hide();
    m_persons->bind(personsOk, QStringLiteral("可選人員名單為空﹗"), tormic::TwoListPicker::InsertionOrder);
    m_cards->bind(cardsOk, QStringLiteral("可選卡片名單為空﹗"), tormic::TwoListPicker::InsertionOrder);
    m_persons->picker()->chain(m_cards->picker());
    // Both lists need at least one row, but the counts may differ: 3 persons with 2 cards enable
    // the button, 3 persons with no card do not.
    auto decide = [this] {
        m_ok->setEnabled(m_persons->lstSelected->count() > 0 && m_cards->lstSelected->count() > 0);
    };
    // Listening to the models catches a change of rows whichever way it came about. These signals
    // arrive after the change, so the counts read in decide are already the new ones; modelReset
    // covers clearing a whole list.
    for (QListWidget* list : { m_persons->lstSelected, m_cards->lstSelected }) {
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, decide);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, decide);
        connect(list->model(), &QAbstractItemModel::modelReset, this, decide);
    }
    m_persons->picker()->disable();
    decide();
}

// The child widgets are deleted by the QWidget base destructor, after this body has run and the
// dialog's own members are gone. A list emptying itself then would still call the decide lambda,
// which reads those members, so the connections to this dialog are removed first.
FrmUnityord::~FrmUnityord()
{
    // The lists empty themselves as they go; the enabling must not follow them.
    m_persons->lstSelected->model()->disconnect(this);
    m_cards->lstSelected->model()->disconnect(this);
}

// The field is remembered because a later search passes it on too, which keeps found persons in
// the order last picked.
void FrmUnityord::sortBy(const QString& field)
{
    m_sortField = field;
    showPersons(availablePersons(field));
}

void FrmUnityord::search()
{
    // The first callback turns the condition and its bound values into a query in the current sort
    // order; the second shows what was found.
    searchRows<BatchPerson>(
        this, availablePersonFields(),
        [this](const QString& where, const QVariantList& binds) { return availablePersons(m_sortField, where, binds); },
        [this](const QList<BatchPerson>& found) { showPersons(found); });
}

void FrmUnityord::showPersons(const QList<BatchPerson>& persons)
{
    // The five fields are stored in the order in which confirm fills BatchPerson, so a field added
    // or moved here must be moved there as well.
    offerRows(m_persons, persons, [](const BatchPerson& p) {
        auto* item = new QListWidgetItem(personItem(p));
        item->setData(Qt::UserRole, QStringList { p.customer, p.name, p.staffNo, p.title, p.department });
        return item;
    });
    // Set directly because the first call comes from the constructor, before the chosen lists'
    // signals are connected to decide.
    m_ok->setEnabled(false);
}

// Any answer but Yes leaves the dialog open with the choice untouched. After the run the dialog
// closes even when a write was refused; only the completion message is left out then.
void FrmUnityord::confirm()
{
    if (rt::prompter().messageBox(QStringLiteral("確實要用權限模板為選定人員註冊嗎﹖"), rt::MB_YESNO | rt::MB_ICONQUESTION,
                                  QStringLiteral("Orbent Access Control System"))
        != rt::ID_YES)
        return;
    // Both lists are read from top to bottom, so the row positions decide which person meets which
    // card.
    QList<BatchPerson> persons;
    for (int i = 0; i < m_persons->lstSelected->count(); ++i) {
        const QStringList f = m_persons->lstSelected->item(i)->data(Qt::UserRole).toStringList();
        persons << BatchPerson { f.value(0), f.value(1), f.value(2), f.value(3), f.value(4) };
    }
    QList<BatchCard> cards;
    for (int i = 0; i < m_cards->lstSelected->count(); ++i) {
        const QStringList f = m_cards->lstSelected->item(i)->data(Qt::UserRole).toStringList();
        cards << BatchCard { f.value(0), f.value(1) };
    }
    // The button checks only the two lists, so an empty template is first noticed here. Nothing is
    // registered and the dialog stays open.
    if (qMin(persons.size(), cards.size()) == 0 || templateRows().isEmpty())
        return;
    // One index serves both lists: i = 1 is the second person and the second card. It must stay
    // below the smaller count, since item() returns null past the end; with 5 persons and 3 cards
    // the valid indexes are 0 to 2.
    auto mark = [this](int i, bool on) {
        m_persons->lstSelected->item(i)->setSelected(on);
        m_cards->lstSelected->item(i)->setSelected(on);
    };
    const RunOutcome outcome = runBatch(
        persons, cards, m_validity, m_baudRate, batchCardPin(), [&](int i) { mark(i, true); },
        [&](int i) { mark(i, false); });
    // A refused write was reported with its person and door; no completion then.
    if (!outcome.storeFailed)
        rt::prompter().messageBox(QStringLiteral("統一註冊完成﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION,
                                  QStringLiteral("信息"));
    accept();
}

} // namespace cards
