#pragma once

#include "shell/sysinfo.h"

#include <QDialog>

class QPushButton;

namespace shell {

// The about box `aboutbox`: the program's name and version date, and a button
// that starts the system's information program when one was found.
class FrmAboutbox : public QDialog {
    Q_OBJECT
public:
    // `sysInfoProgram`: the program's path; by default looked up on PATH.
    explicit FrmAboutbox(QWidget* parent = nullptr, const QString& sysInfoProgram = findSystemInfoProgram());
    QString sysInfoProgram() const { return m_program; }

    static QString programName() { return QStringLiteral("Varnel Access Control System"); }
    static QString versionText() { return QStringLiteral("2005年5月1日"); }

private:
    void startSysInfo();
    QString m_program;
};

} // namespace shell
