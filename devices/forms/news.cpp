/*
 * Shows message slots in an editable grid and passes them to the routines that send or withdraw
 * them on a controller. The model keeps a copy of the rows; the delegates turn what the operator
 * picks or types into stored form and hand it to the model, which writes the field first and
 * updates its copy afterwards. Sending and withdrawing read that copy, not the grid's editors, so
 * an edit counts once its delegate has committed it. The screen is made through create(), which
 * gives nothing when there is no controller to choose.
 */
#include "devices/forms/news.h"

#include "devices/forms/bytelimit.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjgrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace devices {

namespace {

// Used in both directions: shownTime() writes with this pattern and TimeDelegate reads with it, so
// a cell opened and left unchanged parses again.
const QString kShownFormat = QStringLiteral("yyyy/MM/dd HH:mm");

// Stored text that storedDateTime() cannot read gives an empty string, and the cell stays blank.
QString shownTime(const QString& stored)
{
    const QDateTime t = storedDateTime(stored);
    return t.isValid() ? t.toString(kShownFormat) : QString();
}

// The addressee column: a drop-down of names with their card numbers.
class AddresseeDelegate : public QStyledItemDelegate {
public:
    // The addressees are read once, when the delegate is made. Later changes to them do not appear
    // until the screen is opened again.
    AddresseeDelegate(NewsModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_list(addressees())
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("cboAddressee"));
        // Items go in without sorting, so an item's position in the box is also its position in
        // `m_list`; setEditorData() and setModelData() rely on that.
        for (const Addressee& a : m_list)
            box->addItem(rt::padBytes(a.name, 12) + QLatin1Char(' ') + a.card);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const NewsRow& row = m_model->rows().at(index.row());
        // Name and card must both match, since a name alone need not be unique. Without a match
        // the box keeps its first item, which is then what a commit writes.
        for (int i = 0; i < m_list.size(); ++i)
            if (m_list[i].name == row.name.trimmed() && m_list[i].card == row.card.trimmed())
                box->setCurrentIndex(i);
    }
    // Goes round setData() because one choice changes two fields; setAddressee() writes the name
    // and the card number together. The index is -1 when the list is empty, and then nothing is
    // written.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const int i = static_cast<QComboBox*>(editor)->currentIndex();
        if (i >= 0 && i < m_list.size())
            m_model->setAddressee(index.row(), m_list[i].name, m_list[i].card);
    }

private:
    NewsModel* m_model;
    QList<Addressee> m_list;
};

// The time columns: typed as year/month/day hour:minute; cleared to empty.
class TimeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return new QLineEdit(parent);
    }
    // The editor opens with the shown form, because the model's data() answers the edit role
    // through shownTime(). What goes back must be the stored form, since the model's setData()
    // keeps a time exactly as given; hence the conversion by storableDateTime().
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
        if (text.isEmpty()) {
            model->setData(index, QString(), Qt::EditRole);
            return;
        }
        const QDateTime t = QDateTime::fromString(text, kShownFormat);
        if (!t.isValid()) {
            rt::prompter().beep(); // an unreadable time leaves the stored one as it was
            return;
        }
        model->setData(index, storableDateTime(t), Qt::EditRole);
    }
};

// The message column: at most 200 bytes, as the controllers count them.
class TextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        // Limits the typing only; setData() cuts to the same length again, so a value that comes
        // another way is held to it too.
        limitToBytes(edit, kMessageMaxLength);
        return edit;
    }
};

// Field names as the store takes them, indexed by Column, so their order must follow the enum.
// They are not the header captions: the card column is "卡编号" here and "卡號" in headerData().
const char* const kFields[NewsModel::ColumnCount]
    = { "编号", "使用标记", "用户姓名", "卡编号", "开始时间", "结束时间", "发布内容" };

} // namespace

NewsModel::NewsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    reload();
}

void NewsModel::reload()
{
    beginResetModel();
    m_rows = newsRows();
    endResetModel();
}

int NewsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NewsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NewsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const NewsRow& r = m_rows.at(index.row());
    // The tick comes from the check state role and the text beside it is fixed, so `used` never
    // appears as a number.
    if (index.column() == Used) {
        if (role == Qt::CheckStateRole)
            return r.used ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QStringLiteral("使用");
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Slot:
        return r.slot;
    case Name:
        return r.name;
    case Card:
        return r.card;
    case Start:
        return shownTime(r.start);
    case End:
        return shownTime(r.end);
    case Text:
        return r.text;
    default:
        return {};
    }
}

QVariant NewsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[ColumnCount]
        = { "編號", "使用標記", "用戶姓名", "卡號", "開始時間", "結束時間", "發佈內容" };
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(captions[section]);
    return {};
}

// Slot and Card cannot be edited in place. The card number changes only along with the name,
// through the addressee drop-down.
Qt::ItemFlags NewsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Used)
        f |= Qt::ItemIsUserCheckable;
    else if (index.column() != Slot && index.column() != Card)
        f |= Qt::ItemIsEditable;
    return f;
}

// `row` must be valid, which both callers check first. The record is addressed by its `recno`, not
// by its place in the grid.
bool NewsModel::store(int row, const QString& field, const QVariant& value)
{
    if (!storeNewsField(m_rows.at(row).recno, field, value)) {
        rt::alert(QStringLiteral("無法保存短訊﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return false;
    }
    return true;
}

// Each branch stores first and touches the row in memory only after success, so a failed write
// leaves the grid on the old value. A column or role without a branch, such as an edit of Slot or
// Card, is refused.
bool NewsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    NewsRow& r = m_rows[index.row()];
    const QString field = QString::fromUtf8(kFields[index.column()]);
    if (index.column() == Used && role == Qt::CheckStateRole) {
        // Any state but fully checked counts as not used; the field itself gets 1 or 0.
        const bool used = value.toInt() == Qt::Checked;
        if (!store(index.row(), field, used ? 1 : 0))
            return false;
        r.used = used;
    } else if (role == Qt::EditRole && (index.column() == Start || index.column() == End)) {
        const QString stored = value.toString();
        if (!store(index.row(), field, stored))
            return false;
        (index.column() == Start ? r.start : r.end) = stored;
    } else if (role == Qt::EditRole && index.column() == Text) {
        const QString text = rt::cutBytes(value.toString(), kMessageMaxLength);
        if (!store(index.row(), field, text))
            return false;
        r.text = text;
    } else if (role == Qt::EditRole && index.column() == Name) {
        if (!store(index.row(), field, value.toString()))
            return false;
        r.name = value.toString();
    } else {
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

bool NewsModel::setAddressee(int row, const QString& name, const QString& card)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    if (!store(row, QStringLiteral("用户姓名"), name) || !store(row, QStringLiteral("卡编号"), card))
        return false;
    m_rows[row].name = name;
    m_rows[row].card = card;
    // One signal covers both cells because Name and Card are neighbours in the enum.
    Q_EMIT dataChanged(index(row, Name), index(row, Card));
    return true;
}

FrmNews* FrmNews::create(QWidget* parent)
{
    const QStringList controllers = controllersInUseOrTell();
    return controllers.isEmpty() ? nullptr : new FrmNews(controllers, parent);
}

FrmNews::FrmNews(const QStringList& controllers, QWidget* parent)
    : ControllerDialog(QStringLiteral("frmNews"), QStringLiteral("發佈短訊"), controllers, parent)
{
    m_model = new NewsModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdNews"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegateForColumn(NewsModel::Name, new AddresseeDelegate(m_model, m_grid));
    m_grid->setItemDelegateForColumn(NewsModel::Start, new TimeDelegate(m_grid));
    m_grid->setItemDelegateForColumn(NewsModel::End, new TimeDelegate(m_grid));
    m_grid->setItemDelegateForColumn(NewsModel::Text, new TextDelegate(m_grid));
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // With both scroll bars off, the height has to hold every row: 26 plus 24 for each, counting
    // at least one. Ten rows give 266.
    m_grid->setMinimumSize(820, 26 + 24 * std::max(1, int(m_model->rowCount())));
    QList<int> widths(NewsModel::Text + 1, 0);
    widths[NewsModel::Slot] = 40;
    widths[NewsModel::Used] = 60;
    widths[NewsModel::Name] = 110;
    widths[NewsModel::Card] = 90;
    widths[NewsModel::Start] = 120;
    widths[NewsModel::End] = 120;
    widths[NewsModel::Text] = 260;
    // The widths add up to 800, within the minimum width of 820.
    tormic::fitColumns(m_grid, widths);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, NewsModel::Slot));
    m_layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* send = new QPushButton(QStringLiteral("發佈短訊(&N)"), this);
    send->setObjectName(QStringLiteral("cmdSend"));
    auto* stop = new QPushButton(QStringLiteral("終止發佈(&C)"), this);
    stop->setObjectName(QStringLiteral("cmdStop"));
    send->setAutoDefault(false);
    stop->setAutoDefault(false);
    buttons->addWidget(send);
    buttons->addWidget(stop);
    m_layout->addLayout(buttons);

    m_values.open();

    connect(send, &QPushButton::clicked, this, &FrmNews::send);
    connect(stop, &QPushButton::clicked, this, &FrmNews::withdraw);
}

void FrmNews::send()
{
    // Moves the cursor to the first row but keeps its column: from row 3, column 4 it goes to row
    // 0, column 4. A withdraw() right after sending therefore acts on the first row.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(
            m_model->index(0, m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0));
    sendMessages(chosenController(), m_values.gnBaudRate, m_model->rows());
}

void FrmNews::withdraw()
{
    // Without a current cell row() is -1, and the check below ends the call.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    withdrawMessage(chosenController(), m_values.gnBaudRate, m_model->rows().at(row));
}

} // namespace devices
