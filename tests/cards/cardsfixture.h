#pragma once

// A program folder with the card tables, two persons and three cards.

#include "cards/schema_cards.h"
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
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
    std::unique_ptr<testsupport::TempProgramFolder> folder;

    bool open()
    {
        rt::Database::close();
        folder = std::make_unique<testsupport::TempProgramFolder>();
        rt::Schema::clear();
        shell::declarePeopleTables();
        devices::declareParameterTables();
        cards::declareCardTables();
        QString error;
        if (!rt::Database::open(&error)) {
            qWarning() << error;
            return false;
        }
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
        for (const auto& [seq, no] : { std::pair { "000001", "0001234567" }, { "000002", "0007654321" },
                                       { "000003", "3000000000" } })
            ok = ok
                && rt::Database::exec(QStringLiteral("INSERT INTO \"card\"(\"序号\", \"卡编号\") VALUES (?, ?)"),
                                      QVariantList { QString::fromUtf8(seq), QString::fromUtf8(no) });
        return ok;
    }

    ~CardsFolder() { rt::Database::close(); }
};

inline QVariant field(const QString& table, const QString& field, const QString& key, const QString& value)
{
    return rt::Database::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(rt::q(field), rt::q(table), rt::q(key)),
                                { value });
}

// Answers the class library's search dialog once it is up: `field` equal to `value`.
inline void answerSearch(const QString& field, const QString& value)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String("mjsearchreportform"))
            return;
        timer->stop();
        timer->deleteLater();
        w->findChild<QComboBox*>(QStringLiteral("cboField"))->setCurrentText(field);
        w->findChild<QComboBox*>(QStringLiteral("cboOperator"))->setCurrentIndex(0);
        w->findChild<QLineEdit*>(QStringLiteral("txtValue"))->setText(value);
        w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    timer->start();
}

} // namespace cardstest
