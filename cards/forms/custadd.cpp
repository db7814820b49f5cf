/*
 * Builds the form for one new person, gathers its fields into a shell::NewPerson and hands that to
 * shell::addPerson. The static add runs the whole course: construct, Init, exec, then read the
 * result. Nothing is written before confirm, and a refused store leaves the dialog open with its
 * entries. m_stored records the success and decides whether reject and closeEvent turn lRetVal
 * false.
 */
#include "cards/forms/custadd.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/prompter.h"
#include "shell/numbering.h"
#include "shell/personnel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

namespace {

QLineEdit* box(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A length of 0 keeps the line edit's own default limit, as the creation date box does.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

} // namespace

// Trimming makes a number of blanks alone count as empty, which Init tests for.
FrmCustadd::FrmCustadd(const QString& number, QWidget* parent) : MjBaseForm(parent), m_number(number.trimmed())
{
    setObjectName(QStringLiteral("frmCustadd"));
    setWindowTitle(QStringLiteral("添加新用户"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    ctoolbar.clear();

    auto* form = new QFormLayout;
    m_numberBox = box(this, "txtCustomer_ID", 6);
    m_numberBox->setReadOnly(true);
    form->addRow(QStringLiteral("用户编号"), m_numberBox);
    m_name = box(this, "txtCustomerName", 8);
    form->addRow(QStringLiteral("用户姓名"), m_name);
    m_sex = new QPushButton(this);
    m_sex->setObjectName(QStringLiteral("tglSex"));
    m_sex->setCheckable(true);
    // Set before the handler is connected, so the toggle does not write the caption; it is set by
    // hand below.
    m_sex->setChecked(true);
    connect(m_sex, &QPushButton::toggled, this,
            [this](bool male) { m_sex->setText(male ? QStringLiteral("男性") : QStringLiteral("女性")); });
    m_sex->setText(QStringLiteral("男性"));
    form->addRow(QStringLiteral("性别"), m_sex);
    m_origin = box(this, "txtOrigin", 18);
    form->addRow(QStringLiteral("籍贯"), m_origin);
    m_birth = new QDateEdit(this);
    m_birth->setObjectName(QStringLiteral("txtBirthday"));
    m_birth->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    m_birth->setCalendarPopup(true);
    // A date edit shows this text in place of its minimum date. It is one blank because empty text
    // would switch the feature off and show 1900/01/01.
    m_birth->setSpecialValueText(QStringLiteral(" "));
    m_birth->setMinimumDate(QDate(1900, 1, 1));
    m_birth->setDate(m_birth->minimumDate()); // shows empty until a date is entered
    form->addRow(QStringLiteral("出生日期"), m_birth);
    m_idCard = box(this, "txtIdCard", 18);
    form->addRow(QStringLiteral("身份证号"), m_idCard);
    m_postcode = box(this, "txtPostcode", 6);
    form->addRow(QStringLiteral("邮政编码"), m_postcode);
    m_phone = box(this, "txtPhone", 18);
    form->addRow(QStringLiteral("联络电话"), m_phone);
    m_address = box(this, "txtAddress", 60);
    form->addRow(QStringLiteral("联络地址"), m_address);
    m_created = box(this, "txtCreated", 0);
    m_created->setReadOnly(true);
    form->addRow(QStringLiteral("建档日期"), m_created);
    m_remarks = new QPlainTextEdit(this);
    m_remarks->setObjectName(QStringLiteral("edtRemarks"));
    form->addRow(QStringLiteral("备注说明"), m_remarks);
    m_inUse = new QCheckBox(QStringLiteral("不使用门禁"), this);
    m_inUse->setObjectName(QStringLiteral("chkInUse"));
    // The caption names the present state, so it has to change with the box; the text given at
    // construction matches the unchecked start.
    connect(m_inUse, &QCheckBox::toggled, this,
            [this](bool on) { m_inUse->setText(on ? QStringLiteral("使用门禁") : QStringLiteral("不使用门禁")); });
    form->addRow(QString(), m_inUse);

    auto* photoColumn = new QVBoxLayout;
    photoColumn->addWidget(new QLabel(QStringLiteral("照片"), this));
    m_photoBox = new QLabel(this);
    m_photoBox->setObjectName(QStringLiteral("imgPhoto"));
    m_photoBox->setFixedSize(120, 150);
    m_photoBox->setFrameShape(QFrame::Box);
    m_photoBox->setAlignment(Qt::AlignCenter);
    photoColumn->addWidget(m_photoBox);
    auto* photoButton = new QPushButton(QStringLiteral("更新照片"), this);
    photoButton->setObjectName(QStringLiteral("cmdPhoto"));
    connect(photoButton, &QPushButton::clicked, this, &FrmCustadd::updatePhoto);
    photoColumn->addWidget(photoButton);
    photoColumn->addStretch();

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &FrmCustadd::reject);

    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addLayout(photoColumn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

bool FrmCustadd::Init()
{
    // The new row: the given number, or the one the key default will give.
    if (m_number.isEmpty())
        shell::zidongbianhao(QStringLiteral("customer"));
    // The box stays blank when no number was given. It is for display: confirm passes m_number on
    // and does not read the box.
    m_numberBox->setText(m_number);
    // Shown to the operator only; confirm does not hand this date to addPerson.
    m_created->setText(rt::clock().now().date().toString(QStringLiteral("yyyy/MM/dd")));
    return MjBaseForm::Init();
}

void FrmCustadd::Error(int nError, const QString& cMethod, int nLine, const QString& text)
{
    // A number already taken is something the operator can act on, so it gets a message of its
    // own; other errors go to the base form.
    if (nError == rt::ERR_DUPLICATE_KEY) {
        rt::alert(QStringLiteral("用户编号已经存在。请重新输入。"), rt::MB_OK | rt::MB_ICONEXCLAMATION,
                  QStringLiteral("信息"));
        return;
    }
    MjBaseForm::Error(nError, cMethod, nLine, text);
}

bool FrmCustadd::confirm()
{
    // The minimum date stands for "not entered": 1900/01/01 becomes a null date, while 1900/01/02
    // is passed on as a real birthday.
    const QDate birth = m_birth->date() == m_birth->minimumDate() ? QDate() : m_birth->date();
    shell::NewPerson person;
    person.userId = m_number;
    person.name = m_name->text();
    person.male = m_sex->isChecked();
    person.nativePlace = m_origin->text();
    person.birth = birth;
    person.idCard = m_idCard->text();
    person.postcode = m_postcode->text();
    person.phone = m_phone->text();
    person.address = m_address->text();
    person.remarks = m_remarks->toPlainText();
    person.inUse = m_inUse->isChecked();
    // The bytes of the chosen file as read, or an empty array when no picture was taken.
    person.photo = m_photo;
    rt::EngineError error;
    if (!shell::addPerson(person, &error)) {
        // A broken field rule is answered here, with the cursor put back in the name box if that
        // was the field. Other failures, a duplicate number among them, go through Error. Both
        // ways end in false without closing the dialog, so the operator can correct the entry and
        // confirm again.
        if (error.number == rt::ERR_FIELD_RULE) {
            // Only the name's rule has a message of its own; any other rule gets the bell alone.
            rt::prompter().beep();
            if (error.field == QStringLiteral("用户姓名")) {
                rt::prompter().messageBox(QStringLiteral("用户姓名字段不能为空白。"),
                                          rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
                m_name->setFocus();
            }
        } else {
            Error(error, QStringLiteral("insert"));
        }
        return false;
    }
    // Set before accept ends the dialog, so that closeEvent or reject, if reached afterwards,
    // finds the person stored and leaves lRetVal true.
    m_stored = true;
    lRetVal = true;
    rt::prompter().waitWindow(QStringLiteral("保存成功！"), 1.0);
    accept();
    return true;
}

void FrmCustadd::updatePhoto()
{
    const QString path = rt::prompter().getFile(QStringLiteral("照片"),
                                                QStringLiteral("圖片 (*.bmp *.jpg *.jpeg *.png *.gif)"), QString());
    // A cancelled choice, an unreadable file and a file that is no picture all return without a
    // message and keep the photo taken before.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    QPixmap picture;
    // Decoding is a test here: m_photo takes the bytes only once they are known to load, which
    // showPhoto relies on.
    if (!picture.loadFromData(bytes))
        return;
    m_photo = bytes;
    showPhoto();
}

void FrmCustadd::showPhoto()
{
    QPixmap picture;
    picture.loadFromData(m_photo);
    // The picture is fitted into the 120 by 150 box without distortion: one of 600 by 600 becomes
    // 120 by 120. The stored bytes keep their full size.
    m_photoBox->setPixmap(picture.scaled(m_photoBox->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FrmCustadd::reject()
{
    // lRetVal starts out true, so leaving without a stored person has to clear it.
    if (!m_stored)
        lRetVal = false; // the pending row is dropped: nothing was written
    MjBaseForm::reject();
}

void FrmCustadd::closeEvent(QCloseEvent* event)
{
    MjBaseForm::closeEvent(event);
    // Checked after the base handler, so that closing the window gives the same result as the
    // cancel button whichever way the base form closes it.
    if (!m_stored)
        lRetVal = false;
}

bool FrmCustadd::add(const QString& number, QWidget* parent)
{
    FrmCustadd dialog(number, parent);
    if (!dialog.Init())
        return false;
    dialog.exec();
    // The code returned by exec is not used; the two flags carry the answer and are read while the
    // dialog still exists.
    return dialog.lRetVal && dialog.m_stored;
}

} // namespace cards
