/*
 * Shows, edits and stores one person's record at a time. The constructor builds the widgets,
 * Init() claims the tables, fills the lists and opens the records. showRecord() copies the current
 * record into the boxes and gather() reads them back for save(), which writes the person and the
 * copies in their orders in one transaction. Values without a box of their own, the department
 * name and the photo path, travel between the two in m_deptName and m_photo. A field added to the
 * screen needs a line in both methods.
 */
#include "shell/forms/customer.h"

#include "platform/runtime/prompter.h"
#include "shell/departments.h"
#include "shell/forms/peoplewidgets.h"
#include "shell/lookups.h"
#include "shell/personnel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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
const QString kTable = QStringLiteral("customer");

// Depends on showRecord() leaving the index at -1 for an unknown word. If a person's title has
// been deleted from its list, the box shows nothing and a save writes the old title back instead
// of an empty one.
QString listed(const QComboBox* box, const QVariant& stored)
{
    // A word no longer in its list stays as the person holds it.
    return box->currentIndex() >= 0 ? box->currentData().toString() : stored.toString();
}
} // namespace

FrmCustomer::FrmCustomer(QWidget* parent)
    : PersonForm(kTable, QStringLiteral("用户编号"), parent)
{
    setObjectName(QStringLiteral("frmCustomer"));
    setWindowTitle(QStringLiteral("基本資料建立"));
    aErrorMsg[1] = QStringLiteral("每一位用戶都必須擁有部門編號和班別。");
    aErrorMsg[3] = QStringLiteral("此用戶有使用IC卡的記錄﹐不能刪除。");
    build();
}

FrmCustomer::~FrmCustomer() = default;

void FrmCustomer::build()
{
    // A width of 0 sets no byte limit; it is used for the date boxes and the read-only birth
    // month.
    auto box = [this](const char* name, int bytes) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        if (bytes > 0)
            limitBytes(b, bytes);
        return b;
    };
    auto list = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        return c;
    };
    auto check = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_id = box("txtUserId", 6);
    m_id->setReadOnly(true);
    m_name = box("txtUserName", 8);
    m_jobNumber = box("txtJobNumber", 11);
    m_nativePlace = box("txtNativePlace", 18);
    m_birth = box("txtBirthDate", 0);
    makeDateBox(m_birth);
    m_birthMonth = box("txtBirthMonth", 0);
    m_birthMonth->setReadOnly(true);
    m_idCard = box("txtIdCard", 18);
    m_postcode = box("txtPostcode", 6);
    m_phone = box("txtPhone", 18);
    m_address = box("txtAddress", 60);
    m_created = box("txtCreated", 0);
    makeDateBox(m_created);
    m_remarks = new QPlainTextEdit(this);
    m_remarks->setObjectName(QStringLiteral("edtRemarks"));
    m_major = box("txtMajor", 30);
    m_school = box("txtSchool", 30);
    m_joined = box("txtJoinDate", 0);
    makeDateBox(m_joined);
    m_left = box("txtLeaveDate", 0);
    makeDateBox(m_left);
    // Has to come before the field list below, which places m_sex; in the same way makePhoto()
    // comes before m_picture is placed.
    makeSexButton();
    m_leftFlag = check("chkLeft", QStringLiteral("離職標記"));
    m_noPay = check("chkNoPay", QStringLiteral("停發工資"));
    m_foreign = check("chkForeign", QStringLiteral("外籍人員"));
    m_inUse = check("chkInUse", QStringLiteral("使用標記"));
    // Display only: showRecord() sets it, but gather() does not write it.
    m_inUse->setEnabled(false);
    m_shift = list("cboShift");
    m_shift->setToolTip(QStringLiteral("請為攷勤人員設置班別,如不參與攷勤設置為空."));
    m_dept = list("cboDepartment");
    m_title = list("cboTitle");
    m_category = list("cboCategory");
    m_education = list("cboEducation");
    QPushButton* photo = makePhoto();

    const QList<QPair<QString, QWidget*>> fields { { QStringLiteral("用戶編號"), m_id },
        { QStringLiteral("用戶姓名"), m_name }, { QStringLiteral("用戶工號"), m_jobNumber },
        { QStringLiteral("性別"), m_sex }, { QStringLiteral("籍貫"), m_nativePlace },
        { QStringLiteral("出生日期"), m_birth }, { QStringLiteral("出生月份"), m_birthMonth },
        { QStringLiteral("身份證號"), m_idCard }, { QStringLiteral("郵政編號"), m_postcode },
        { QStringLiteral("聯絡電話"), m_phone }, { QStringLiteral("聯絡地址"), m_address },
        { QStringLiteral("建檔日期"), m_created }, { QStringLiteral("部門編號"), m_dept },
        { QStringLiteral("職稱"), m_title }, { QStringLiteral("人員類別"), m_category },
        { QStringLiteral("學歷"), m_education }, { QStringLiteral("專業"), m_major },
        { QStringLiteral("畢業學校"), m_school }, { QStringLiteral("到職日期"), m_joined },
        { QStringLiteral("離職日期"), m_left }, { QStringLiteral("班別"), m_shift } };
    auto* grid = new QGridLayout;
    for (int i = 0; i < fields.size(); ++i) {
        // Eleven fields to a column pair of label and box: field 10 lands in row 10, column 0, and
        // field 11 in row 0, column 2. Row 11 stays free for the remarks, so a 23rd field would
        // need a new layout.
        const int row = i % 11, col = (i / 11) * 2;
        grid->addWidget(new QLabel(fields[i].first, this), row, col);
        grid->addWidget(fields[i].second, row, col + 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("備註說明"), this), 11, 0);
    grid->addWidget(m_remarks, 11, 1, 1, 3);
    m_remarks->setFixedHeight(80);
    auto* side = new QVBoxLayout;
    side->addWidget(m_picture);
    side->addWidget(photo);
    for (QCheckBox* c : { m_leftFlag, m_noPay, m_foreign, m_inUse })
        side->addWidget(c);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(side);

    // Leaving these two boxes triggers work in eventFilter(): the check of the job number and the
    // refresh of the birth month.
    m_jobNumber->installEventFilter(this);
    m_birth->installEventFilter(this);
    // The activated signal comes from a choice by the user, not from setCurrentIndex(). Showing a
    // record therefore does not replace the stored department name with the one in the list.
    connect(m_dept, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            m_deptName = m_dept->itemData(i, Qt::UserRole + 1).toString();
    });
}

bool FrmCustomer::Init()
{
    // The tables of the lists are claimed along with the person's own, as are the orders, because
    // save() writes to them too.
    for (const char* t : { "customer", "orders", "planwork", "department", "zhiwu", "xueli", "rylb" }) {
        m_uses.emplace_back(QString::fromLatin1(t), false);
        if (!m_uses.back().ok()) {
            // Gives back the tables already claimed, so a refused screen holds none of them.
            m_uses.clear();
            rt::alert(QStringLiteral("%1 正被其他畫面使用﹐不能打開。").arg(QString::fromLatin1(t)),
                rt::MB_ICONEXCLAMATION, kInfo);
            return false;
        }
    }
    // Comes before the records are opened, because showRecord() finds a person's values by
    // searching the filled lists.
    fillLists();
    return openRecords();
}

void FrmCustomer::Destroy()
{
    // The screen gives its tables back when it closes.
    m_uses.clear();
    tormic::MjBaseForm::Destroy();
}

void FrmCustomer::fillLists()
{
    m_shift->clear();
    // The blank entry at index 0 stands for a person without a shift, and showRecord() falls back
    // to it.
    m_shift->addItem(QString(), QString());
    for (const NamedCode& shift : shiftChoices())
        m_shift->addItem(shift.code + QStringLiteral("  ") + shift.text, shift.code);
    m_dept->clear();
    for (const NamedCode& dept : departmentChoices()) {
        // The entry shows code and name together but carries the code as its data, which is what
        // findData() and gather() work with. The plain name goes into a second role on the next
        // line, ready for m_deptName.
        m_dept->addItem(dept.code + QStringLiteral("  ") + dept.text, dept.code);
        m_dept->setItemData(m_dept->count() - 1, dept.text, Qt::UserRole + 1);
    }
    const QList<QPair<QComboBox*, const char*>> lists { { m_title, "zhiwu" }, { m_category, "rylb" },
        { m_education, "xueli" } };
    for (const auto& [box, screen] : lists) {
        box->clear();
        // These lists have no separate code: the word itself is the data and is stored with the
        // person.
        for (const LookupList::Entry& entry : LookupList(*lookupDef(QString::fromLatin1(screen))).entries())
            box->addItem(entry.value, entry.value);
    }
}

void FrmCustomer::showRecord()
{
    const QVariantMap v = m_records.values();
    auto text = [&v](const char* f) { return v.value(QString::fromUtf8(f)).toString(); };
    m_id->setText(text("用户编号"));
    m_name->setText(text("用户姓名"));
    m_jobNumber->setText(text("用户工号"));
    m_nativePlace->setText(text("籍贯"));
    setDateBox(m_birth, dateFromStored(v.value(QStringLiteral("出生日期"))));
    m_birthMonth->setText(text("出生月份"));
    m_idCard->setText(text("身份证号"));
    m_postcode->setText(text("邮政编码"));
    m_phone->setText(text("联络电话"));
    m_address->setText(text("联络地址"));
    setDateBox(m_created, dateFromStored(v.value(QStringLiteral("建档日期"))));
    m_remarks->setPlainText(text("备注说明"));
    m_major->setText(text("专业"));
    m_school->setText(text("毕业学校"));
    setDateBox(m_joined, dateFromStored(v.value(QStringLiteral("入职日期"))));
    setDateBox(m_left, dateFromStored(v.value(QStringLiteral("离职日期"))));
    // The default of 1 applies when the record has no such field at all; a stored 0 unchecks the
    // button.
    m_sex->setChecked(v.value(QStringLiteral("性别"), 1).toInt() != 0);
    setSexCaption();
    m_leftFlag->setChecked(v.value(QStringLiteral("离职标记")).toInt() != 0);
    m_noPay->setChecked(v.value(QStringLiteral("停发工资")).toInt() != 0);
    m_foreign->setChecked(v.value(QStringLiteral("外籍人员")).toInt() != 0);
    m_inUse->setChecked(v.value(QStringLiteral("使用标记")).toInt() != 0);
    // findData() gives -1 for an unknown shift, and qMax turns that into 0, the blank entry. The
    // other lists keep the -1, which listed() needs.
    m_shift->setCurrentIndex(qMax(0, m_shift->findData(text("班别"))));
    m_dept->setCurrentIndex(m_dept->findData(text("部门编号")));
    // Taken from the record and not from the list, so a department renamed since then keeps its
    // old name here until the user picks an entry.
    m_deptName = text("部门名称");
    m_title->setCurrentIndex(m_title->findData(text("职务")));
    m_category->setCurrentIndex(m_category->findData(text("人员类别")));
    m_education->setCurrentIndex(m_education->findData(text("学历")));
    m_photo = text("照片目录");
    showPhoto(m_photo);
}

// Leaves out the person's number and the in-use mark, so a save does not take either from the
// screen.
QVariantMap FrmCustomer::gather() const
{
    QVariantMap v;
    auto put = [&v](const char* f, const QVariant& value) { v.insert(QString::fromUtf8(f), value); };
    const QDate birth = dateOfBox(m_birth);
    put("用户姓名", m_name->text());
    put("用户工号", m_jobNumber->text().trimmed());
    put("性别", m_sex->isChecked() ? 1 : 0);
    put("籍贯", m_nativePlace->text());
    put("出生日期", storedDate(birth));
    // Worked out from the date itself and not from the month box, so the two stored fields agree
    // even if the box has not been refreshed.
    put("出生月份", birthMonth(birth));
    put("身份证号", m_idCard->text());
    put("邮政编码", m_postcode->text());
    put("联络电话", m_phone->text());
    put("联络地址", m_address->text());
    put("建档日期", storedDate(dateOfBox(m_created)));
    put("备注说明", m_remarks->toPlainText());
    put("部门编号", listed(m_dept, m_records.value(QStringLiteral("部门编号"))));
    put("部门名称", m_deptName);
    put("职务", listed(m_title, m_records.value(QStringLiteral("职务"))));
    put("人员类别", listed(m_category, m_records.value(QStringLiteral("人员类别"))));
    put("学历", listed(m_education, m_records.value(QStringLiteral("学历"))));
    put("专业", m_major->text());
    put("毕业学校", m_school->text());
    put("入职日期", storedDate(dateOfBox(m_joined)));
    put("离职日期", storedDate(dateOfBox(m_left)));
    put("离职标记", m_leftFlag->isChecked() ? 1 : 0);
    // Read directly, without listed(), because the blank entry is a valid choice here.
    put("班别", m_shift->currentData().toString());
    put("停发工资", m_noPay->isChecked() ? 1 : 0);
    put("外籍人员", m_foreign->isChecked() ? 1 : 0);
    put("照片目录", m_photo);
    return v;
}

bool FrmCustomer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_jobNumber && !checkJobNumber()) {
            // The focus stays in the box.
            m_jobNumber->setFocus();
            // Returning false lets the box still receive its focus event; the base class's filter
            // is skipped in this case.
            return false;
        }
        if (watched == m_birth)
            updateBirthMonth();
    }
    return tormic::MjBaseForm::eventFilter(watched, event);
}

// Shows the message itself but leaves moving the focus to its callers, eventFilter() and save().
bool FrmCustomer::checkJobNumber()
{
    if (isValidJobNumber(m_jobNumber->text()))
        return true;
    rt::alert(QStringLiteral("用戶編號只能輸入字母和數字﹗"), rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
    return false;
}

void FrmCustomer::updateBirthMonth()
{
    m_birthMonth->setText(birthMonth(dateOfBox(m_birth)));
}

bool FrmCustomer::addnew()
{
    // When the form is not ready for a new person, the current record stays as it is.
    if (!readyForNew())
        return false;
    beginNewPerson();
    m_name->setFocus();
    return true;
}

bool FrmCustomer::save()
{
    // Checked again because a save can be started while the box still has the focus, before
    // eventFilter() has looked at it.
    if (!checkJobNumber()) {
        m_jobNumber->setFocus();
        return false;
    }
    // The checks come before the transaction is opened, so a refused entry touches no table.
    if (!datesValid({ m_birth, m_created, m_joined, m_left }))
        return false;
    // Noted before store() runs, because the failure branch must know whether this was a new
    // person or a change.
    const bool inserting = m_records.isNew();
    // With no record and no new person there is nothing to store, and that counts as success.
    if (!inserting && m_records.count() == 0)
        return true;
    // The birth date box may still have the focus, in which case its month has not been refreshed
    // yet.
    updateBirthMonth();
    // The person and the copies in their orders are stored together: should
    // either fail, neither changes.
    rt::EngineError e;
    rt::Transaction tx;
    // Each step runs only if the one before succeeded. The key is read after store(), so the
    // orders are matched with the person as just stored.
    bool stored = m_records.store(gather(), &e) && copyPersonToOrders(m_records.key(), &e) && tx.commit();
    if (!stored) {
        // Comes before the reload below, so that the record is read again after the changes have
        // been undone.
        tx.rollback();
        // commit() does not fill e, so when the commit is the step that failed, the error has to
        // be fetched separately.
        if (!e)
            e = rt::lastEngineError();
        // A changed person is read back from the table, so m_records does not keep values that
        // were not stored. A new person has no row to read.
        if (!inserting)
            m_records.reload();
        handleStoreError(e, inserting, QStringLiteral("用戶編號已經存在。請重新輸入。"), QStringLiteral("用户姓名"),
            QStringLiteral("用戶姓名不能為空白。"), m_name);
        return false;
    }
    // Fills the boxes again from the record, so the screen shows what the record holds after the
    // save rather than what was typed.
    showRecord();
    return true;
}

} // namespace shell::forms
