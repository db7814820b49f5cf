#pragma once

// Reading a written workbook back: every cell of the first sheet as text, by
// libfreexl and by a real spreadsheet program (LibreOffice, headless, to CSV).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <freexl.h>

namespace payrolltest {

// A sheet's cells as text (numbers without a fraction as whole numbers), the
// first sheet unless told; empty when the file does not read.
inline QList<QStringList> readXls(const QString& path, unsigned short sheet = 0)
{
    QList<QStringList> rows;
    const void* handle = nullptr;
    if (freexl_open(path.toLocal8Bit().constData(), &handle) != FREEXL_OK)
        return rows;
    unsigned int count = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, sheet) == FREEXL_OK
        && freexl_worksheet_dimensions(handle, &count, &columns) == FREEXL_OK) {
        for (unsigned int r = 0; r < count; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                QString text;
                if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK) {
                    switch (cell.type) {
                    case FREEXL_CELL_INT:
                        text = QString::number(cell.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        text = QString::number(cell.value.double_value, 'g', 15);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        text = QString::fromUtf8(cell.value.text_value);
                        break;
                    default:
                        break;
                    }
                }
                row << text;
            }
            rows << row;
        }
    }
    freexl_close(handle);
    return rows;
}

// The office suite's program, when installed.
inline QString sofficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts the workbook with LibreOffice to CSV (UTF-8) and reads its cells;
// `error` says why when the conversion failed.
inline QList<QStringList> readWithOffice(const QString& path, QString* error)
{
    QList<QStringList> rows;
    QTemporaryDir dir;
    QProcess p;
    p.setProgram(sofficeProgram());
    p.setArguments({ QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"),
                     dir.path(), path });
    p.start();
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return rows;
    }
    QFile csv(QDir(dir.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no CSV: ") + QString::fromLocal8Bit(p.readAllStandardOutput());
        return rows;
    }
    // Cells hold no commas, quotes or line breaks here: a plain split reads them.
    for (const QString& line : QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList cells;
        for (QString c : line.trimmed().split(QLatin1Char(','))) {
            if (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')) && c.size() >= 2)
                c = c.mid(1, c.size() - 2);
            cells << c;
        }
        rows << cells;
    }
    return rows;
}

} // namespace payrolltest
