/*
 * Sets up a fresh database for card tests and offers helpers to read a field back and to answer
 * the search dialog. open() must succeed before field() is used, since the queries go through the
 * static rt::Database. The persons and cards are inserted without any link between them, so a test
 * that needs an issued card has to make that link itself.
 */
#pragma once

// A program folder with the card tables, two persons and three cards.

#include "cards/schema_cards.h"
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/searchdialog.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace cardstest {

struct CardsFolder {
    std::unique_ptr<testsupport::TempDatabase> db;

    bool open()
    {
        db.reset(); // the last folder gone first, so that it restores the environment before the next one
        db.reset(new testsupport::TempDatabase(
            { shell::declarePeopleTables, devices::declareParameterTables, cards::declareCardTables }));
        if (!db->opened) {
            qWarning() << db->openError;
            return false;
        }
        // Once an insert fails, && skips the remaining ones and open() returns false.
        bool ok = true;
        for (const auto& [id, name, staff] : { std::tuple { "000001", "張三", "A001" }, { "000002", "李四", "A002" } })
            ok = ok
                && rt::Database::exec(QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"用户工号\", "
                                                     "\"职务\", \"部门名称\", \"照片目录\") VALUES (?, ?, ?, ?, ?, ?)"),
                                      QVariantList { QString::fromUtf8(id), QString::fromUtf8(name),
                                                     QString::fromUtf8(staff), QStringLiteral("工程師"),
                                                     QStringLiteral("研發"),
                                                     QString(QStringLiteral("photo/") + QString::fromUtf8(id)
                                                                 + QStringLiteral(".jpg")) });
        // Card numbers are ten-digit text with leading zeros. 3000000000 is above 2147483647, so
        // code that reads it as a signed 32-bit number would fail on this card.
        for (const auto& [seq, no] : { std::pair { "000001", "0001234567" }, { "000002", "0007654321" },
                                       { "000003", "3000000000" } })
            ok = ok
                && rt::Database::exec(QStringLiteral("INSERT INTO \"card\"(\"序号\", \"卡编号\") VALUES (?, ?)"),
                                      QVariantList { QString::fromUtf8(seq), QString::fromUtf8(no) });
        return ok;
    }
};

// Table and column names cannot be bound as parameters, so they are quoted into the text, while
// the value is bound.
inline QVariant field(const QString& table, const QString& field, const QString& key, const QString& value)
{
    return rt::Database::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(rt::q(field), rt::q(table), rt::q(key)),
                                { value });
}

// Answers the class library's search dialog once it is up: `field` equal to `value`.
inline void answerSearch(const QString& field, const QString& value)
{
    // The namespace is needed: unqualified, the name would find this two-argument function.
    testsupport::answerSearch(field, 0, value);
}

} // namespace cardstest
