/*
 * Edits operator records, including their access level, photograph and first password. build()
 * makes the widgets, Init() claims the table and fills the level list, showRecord() copies the
 * current row into the widgets and gather() collects them back into a field map. addnew() asks for
 * the password before it starts a row and keeps only its hash in m_newPassword, which save() adds
 * when inserting. Rules on who may change levels or delete depend on m_actor, the operator logged
 * in.
 */
#include "shell/forms/employee.h"

#include "platform/runtime/prompter.h"
#include "shell/forms/peoplewidgets.h"
#include "shell/operators.h"
#include "shell/schema_people.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell::forms {

namespace {
const QString kInfo = QStringLiteral("信息");
const QString kTable = QStringLiteral("employee");
} // namespace

FrmEmployee::FrmEmployee(const QString& employeeId, QWidget* parent)
    : PersonForm(kTable, QStringLiteral("职员编号"), parent)
    , m_actor(employeeId)
{
    setObjectName(QStringLiteral("frmEmployee"));
    setWindowTitle(QStringLiteral("系統管理員基本資料建立"));
    aErrorMsg[1] = QStringLiteral("每一位操作員都必須擁有一個操作權限。");
    aErrorMsg[3] = QStringLiteral("此操作員進行了IC卡發放操作﹐不能刪除。");
    build();
}

FrmEmployee::~FrmEmployee() = default;

// The layout places m_sex and m_picture, inherited from PersonForm, so makeSexButton() and
// makePhoto() are called before it is put together.
void FrmEmployee::build()
{
    auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_id = box("txtId");
    m_id->setReadOnly(true);
    m_name = box("txtName");
    limitBytes(m_name, 8);
    m_nativePlace = box("txtNativePlace");
    m_birth = box("txtBirthDate");
    makeDateBox(m_birth);
    m_idCard = box("txtIdCard");
    m_hired = box("txtHireDate");
    makeDateBox(m_hired);
    m_position = box("txtPosition");
    m_postcode = box("txtPostcode");
    m_phone = box("txtPhone");
    m_address = box("txtAddress");
    m_created = box("txtCreated");
    m_created->setReadOnly(true);
    m_remarks = new QPlainTextEdit(this);
    m_remarks->setObjectName(QStringLiteral("edtRemarks"));
    makeSexButton();
    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("cboLevel"));
    m_level->setEditable(false);
    QPushButton* photo = makePhoto();

    auto* grid = new QGridLayout;
    // The order of this list is the order of the rows on screen; the loop gives each pair the next
    // grid row.
    const QList<QPair<QString, QWidget*>> left { { QStringLiteral("管理者編號"), m_id },
        { QStringLiteral("管理者姓名"), m_name }, { QStringLiteral("性別"), m_sex },
        { QStringLiteral("籍    貫"), m_nativePlace }, { QStringLiteral("出生日期"), m_birth },
        { QStringLiteral("身份證號"), m_idCard }, { QStringLiteral("到職日期"), m_hired },
        { QStringLiteral("現居職位"), m_position }, { QStringLiteral("管理權限"), m_level },
        { QStringLiteral("郵政編號"), m_postcode }, { QStringLiteral("聯絡電話"), m_phone },
        { QStringLiteral("聯絡地址"), m_address }, { QStringLiteral("建檔日期"), m_created },
        { QStringLiteral("備註說明"), m_remarks } };
    int row = 0;
    for (const auto& [label, w] : left) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    }
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("照  片"), this));
    side->addWidget(m_picture);
    side->addWidget(photo);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(side);
}

bool FrmEmployee::Init()
{
    // Claimed without exclusive use, unlike the department screen, which passes true.
    m_use = std::make_unique<rt::TableUse>(kTable, false);
    if (!m_use->ok()) {
        m_use.reset();
        return false;
    }
    // The list must be filled before a record is shown, because showRecord() finds the level by
    // its code in these entries.
    for (const NamedCode& level : operatorLevels())
        m_level->addItem(level.text, level.code);
    // Only a first-level operator gives levels.
    m_level->setEnabled(isFirstLevelOperator(m_actor));
    return openRecords();
}

void FrmEmployee::Destroy()
{
    // The table claim is dropped before the base form is torn down.
    m_use.reset();
    tormic::MjBaseForm::Destroy();
}

void FrmEmployee::showRecord()
{
    const QVariantMap v = m_records.values();
    m_id->setText(v.value(QStringLiteral("职员编号")).toString());
    m_name->setText(v.value(QStringLiteral("职员姓名")).toString());
    m_nativePlace->setText(v.value(QStringLiteral("籍贯")).toString());
    setDateBox(m_birth, dateFromStored(v.value(QStringLiteral("出生日期"))));
    m_idCard->setText(v.value(QStringLiteral("身份证号")).toString());
    setDateBox(m_hired, dateFromStored(v.value(QStringLiteral("受雇日期"))));
    m_position->setText(v.value(QStringLiteral("现居职位")).toString());
    m_postcode->setText(v.value(QStringLiteral("邮政编码")).toString());
    m_phone->setText(v.value(QStringLiteral("联络电话")).toString());
    m_address->setText(v.value(QStringLiteral("联络地址")).toString());
    const QDate created = dateFromStored(v.value(QStringLiteral("建档日期")));
    m_created->setText(created.isValid() ? created.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    m_remarks->setPlainText(v.value(QStringLiteral("备注说明")).toString());
    // The default 1 applies only when the map has no such field; a null value stored there reads
    // as 0 and leaves the button unchecked.
    m_sex->setChecked(v.value(QStringLiteral("性别"), 1).toInt() != 0);
    setSexCaption();
    // A code that is not in the list gives index -1 and a blank box; gather() then writes the
    // stored code back instead of losing it.
    m_level->setCurrentIndex(m_level->findData(v.value(QStringLiteral("操作权限")).toString()));
    m_photo = v.value(QStringLiteral("照片目录")).toString();
    showPhoto(m_photo);
    // The operator logged in cannot delete their own row; only a first-level
    // operator deletes operators.
    lAllowDelete = !m_records.isNew() && m_records.count() > 0 && mayDeleteOperator(m_actor, m_records.key());
}

// The number, the creation date and the password are left out, so saving an existing row passes no
// values for them. save() adds the password for a new row.
QVariantMap FrmEmployee::gather() const
{
    QVariantMap v;
    v.insert(QStringLiteral("职员姓名"), m_name->text());
    v.insert(QStringLiteral("性别"), m_sex->isChecked() ? 1 : 0);
    v.insert(QStringLiteral("籍贯"), m_nativePlace->text());
    v.insert(QStringLiteral("出生日期"), storedDate(dateOfBox(m_birth)));
    v.insert(QStringLiteral("身份证号"), m_idCard->text());
    v.insert(QStringLiteral("受雇日期"), storedDate(dateOfBox(m_hired)));
    v.insert(QStringLiteral("现居职位"), m_position->text());
    v.insert(QStringLiteral("邮政编码"), m_postcode->text());
    v.insert(QStringLiteral("联络电话"), m_phone->text());
    v.insert(QStringLiteral("联络地址"), m_address->text());
    v.insert(QStringLiteral("备注说明"), m_remarks->toPlainText());
    v.insert(QStringLiteral("照片目录"), m_photo);
    // With no level chosen, the code of the current record is kept.
    v.insert(QStringLiteral("操作权限"),
        m_level->currentIndex() >= 0 ? m_level->currentData().toString()
                                     : m_records.value(QStringLiteral("操作权限")).toString());
    return v;
}

// Each check returns before beginNewPerson(), so a cancelled or refused password leaves the record
// on screen untouched.
bool FrmEmployee::addnew()
{
    if (!readyForNew())
        return false;
    // A new operator needs a password to log in with: asked now, twice, masked.
    bool ok = false;
    const QString first = rt::prompter().inputBox(
        QStringLiteral("請輸入新操作員的密碼﹕"), QStringLiteral("操作密碼"), QString(), &ok, true);
    if (!ok)
        return false;
    if (normalisedPassword(first).isEmpty()) {
        rt::alert(QStringLiteral("新密碼不能為空白。"), rt::MB_ICONEXCLAMATION, kInfo);
        return false;
    }
    const QString again = rt::prompter().inputBox(
        QStringLiteral("請再輸入一次密碼﹕"), QStringLiteral("操作密碼"), QString(), &ok, true);
    if (!ok)
        return false;
    // The two entries are compared exactly as typed: "abc" followed by "ABC" is refused.
    if (again != first) {
        rt::alert(QStringLiteral("不能確認新密碼﹐請再試。"), rt::MB_ICONEXCLAMATION, kInfo);
        return false;
    }
    m_newPassword = hashPassword(first);
    // An empty hash counts as failure, so no row is begun without a password to store.
    if (m_newPassword.isEmpty())
        return false;
    beginNewPerson();
    m_id->clear();
    // The lowest level code is the first entry; a new operator starts there.
    m_level->setCurrentIndex(m_level->count() > 0 ? 0 : -1);
    m_name->setFocus();
    return true;
}

bool FrmEmployee::save()
{
    // The focus leaves the name box first, so that a name being typed is taken.
    m_nativePlace->setFocus();
    // Checked ahead of gather(), which turns the same two boxes into stored dates.
    if (!datesValid({ m_birth, m_hired }))
        return false;
    const bool inserting = m_records.isNew();
    // With no row at all there is nothing to write, and that counts as success.
    if (!inserting && m_records.count() == 0)
        return true;
    QVariantMap values = gather();
    // The old level comes from the record and not from the combo box, which may already show the
    // new choice.
    const QString oldLevel = m_records.value(QStringLiteral("操作权限")).toString();
    const QString newLevel = values.value(QStringLiteral("操作权限")).toString();
    if (!inserting && !mayChangeLevel(m_actor, m_records.key(), oldLevel, newLevel)) {
        rt::alert(isFirstLevelOperator(m_actor) ? QStringLiteral("您不能提高自己的操作權限。")
                                                : QStringLiteral("只有一級操作員才能更改操作權限。"),
            rt::MB_ICONEXCLAMATION, kInfo);
        // Only the level goes back to its stored value; the other edits stay in the widgets for
        // another attempt.
        m_level->setCurrentIndex(m_level->findData(oldLevel));
        return false;
    }
    if (inserting) {
        // insert() replaces a value already under the same key, so the level below overrides the
        // one that gather() took from the combo box.
        values.insert(QStringLiteral("操作密码"), m_newPassword);
        // Without the right to give levels, a new operator gets the lowest.
        if (!isFirstLevelOperator(m_actor) && m_level->count() > 0)
            values.insert(QStringLiteral("操作权限"), m_level->itemData(0).toString());
    }
    rt::EngineError e;
    rt::Transaction tx;
    // A failed store() skips the commit. If e is still empty, as it is when only the commit fails,
    // the engine's last error is used for the message.
    if (!m_records.store(values, &e) || !tx.commit()) {
        tx.rollback();
        if (!e)
            e = rt::lastEngineError();
        handleStoreError(e, inserting, QStringLiteral("操作員編號已經存在。請重新輸入。"), QStringLiteral("职员姓名"),
            QStringLiteral("操作員姓名不能為空白。"), m_name);
        // m_newPassword is kept here, so the user can correct the entry and save again without
        // typing the password anew.
        return false;
    }
    m_newPassword.clear();
    // Reads the stored row back, which also works out lAllowDelete again now that the row is no
    // longer new.
    showRecord();
    return true;
}

void FrmEmployee::restore()
{
    // The abandoned row's hash must not remain for a later insert.
    m_newPassword.clear();
    PersonForm::restore();
}

} // namespace shell::forms
