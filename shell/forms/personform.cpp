/*
 * Drives an editing screen over a RecordSet: the derived screen shows and gathers the row, while
 * this class decides when edits are pending, when they are stored and which row comes next.
 * Moving, or asking whether a new row may begin, first compares the boxes with the stored values
 * and calls save() if they differ. makeSexButton() and makePhoto() must run before setSexCaption()
 * and showPhoto(), which use the widgets they create.
 */
#include "shell/forms/personform.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "shell/forms/peoplewidgets.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace shell::forms {

namespace {
const QString kInfo = QStringLiteral("信息");
} // namespace

PersonForm::PersonForm(const QString& table, const QString& keyField, QWidget* parent)
    : tormic::MjBaseForm(parent)
    , m_records(table, keyField)
    , m_keyField(keyField)
{
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    useTraditionalFont(this);
}

// With an empty table go(0) is refused and showRecord() runs with no values, so a screen must cope
// with an empty map.
bool PersonForm::openRecords()
{
    m_records.reload();
    m_records.go(0);
    showRecord();
    return tormic::MjBaseForm::Init();
}

// Values are compared as text, so the number 1 equals a stored "1", and NULL equals empty text.
// Only fields returned by gather() are compared; a column it omits cannot make the row dirty.
bool PersonForm::isDirty() const
{
    if (m_records.isNew())
        return true;
    if (m_records.count() == 0)
        return false;
    const QVariantMap now = gather();
    const QVariantMap was = m_records.values();
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (it.value().toString() != was.value(it.key()).toString())
            return true;
    }
    return false;
}

bool PersonForm::readyForNew()
{
    // The order matters: save() runs only when no new row waits and there are edits, and its
    // failure prevents the new row.
    return !m_records.isNew() && (!isDirty() || save());
}

void PersonForm::beginNewPerson()
{
    // These values exist only in memory until the row is stored. The record set keeps its old
    // position, which is how restore() can return to the row shown before.
    m_records.beginNew(
        { { QStringLiteral("性别"), 1 }, { QStringLiteral("建档日期"), rt::clock().today().toString(Qt::ISODate) } });
    showRecord();
}

bool PersonForm::datesValid(std::initializer_list<const QLineEdit*> boxes)
{
    // All boxes are checked before the single message appears. A blank box counts as valid.
    bool ok = true;
    for (const QLineEdit* d : boxes) {
        bool good = true;
        dateOfBox(d, &good);
        ok = ok && good;
    }
    if (!ok)
        rt::alert(QStringLiteral("日期無效﹐請按年/月/日輸入。"), rt::MB_ICONEXCLAMATION, kInfo);
    return ok;
}

// A duplicate in a field other than the key goes to Error(), and a broken rule on a field other
// than the name only beeps.
void PersonForm::handleStoreError(const rt::EngineError& e, bool inserting, const QString& duplicateText,
    const QString& nameField, const QString& nameText, QWidget* nameBox)
{
    if (e.number == rt::ERR_DUPLICATE_KEY && e.field == m_keyField) {
        rt::alert(duplicateText, rt::MB_ICONEXCLAMATION, kInfo);
    } else if (e.number == rt::ERR_FIELD_RULE) {
        if (e.field == nameField) {
            rt::alert(nameText, rt::MB_ICONEXCLAMATION, kInfo);
            nameBox->setFocus();
        } else {
            rt::prompter().beep();
        }
    } else {
        Error(e, inserting ? QStringLiteral("insert") : QStringLiteral("update"));
    }
}

void PersonForm::restore()
{
    m_records.cancelNew();
    showRecord();
}

bool PersonForm::deleteRecord()
{
    if (!lAllowDelete || m_records.isNew() || m_records.count() == 0)
        return false;
    rt::EngineError e;
    if (!m_records.removeCurrent(&e)) {
        // removeCurrent() can also return false without an engine error, when it has no row to
        // delete; Error() is then not called.
        if (e)
            Error(e, QStringLiteral("delete"));
        return false;
    }
    // The record set has already moved to a neighbouring row, or to none, so only the display has
    // to follow.
    showRecord();
    return true;
}

// A target outside the list, such as -1 from prior() on the first row, is refused by go() and the
// row stays. Pending edits have been stored by then all the same.
bool PersonForm::move(int index)
{
    if (isDirty() && !save())
        return false;
    if (!m_records.go(index))
        return false;
    showRecord();
    return true;
}

void PersonForm::first()
{
    move(0);
}
void PersonForm::prior()
{
    move(m_records.index() - 1);
}
void PersonForm::next()
{
    move(m_records.index() + 1);
}
void PersonForm::last()
{
    move(m_records.count() - 1);
}

QPushButton* PersonForm::makeSexButton()
{
    m_sex = new QPushButton(this);
    m_sex->setObjectName(QStringLiteral("cmdSex"));
    m_sex->setCheckable(true);
    // clicked is not emitted by setChecked(), so code that sets the state itself must call
    // setSexCaption() afterwards.
    connect(m_sex, &QPushButton::clicked, this, &PersonForm::setSexCaption);
    return m_sex;
}

void PersonForm::setSexCaption()
{
    m_sex->setText(m_sex->isChecked() ? QStringLiteral("男性") : QStringLiteral("女性"));
}

QPushButton* PersonForm::makePhoto()
{
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imgPhoto"));
    m_picture->setFixedSize(120, 150);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAlignment(Qt::AlignCenter);
    auto* photo = new QPushButton(QStringLiteral("更新照片"), this);
    photo->setObjectName(QStringLiteral("cmdPhoto"));
    connect(photo, &QPushButton::clicked, this, &PersonForm::choosePhoto);
    return photo;
}

// A missing or unreadable file clears the label, so the previous person's picture does not stay on
// screen. The proportions are kept: a 600 by 600 picture is shown at 120 by 120.
void PersonForm::showPhoto(const QString& path)
{
    QPixmap pix;
    if (!path.isEmpty() && QFileInfo::exists(path))
        pix.load(path);
    if (pix.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(pix.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PersonForm::choosePhoto()
{
    const QString path = rt::prompter().getFile(
        QStringLiteral("照片"), QStringLiteral("圖片文件 (*.jpg *.jpeg *.bmp *.png *.gif)"), QString());
    // Cancelling keeps the previous path and picture.
    if (path.isEmpty())
        return;
    m_photo = path;
    showPhoto(path);
}

} // namespace shell::forms
