#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace shell {

// The public variables of the whole run, created by the start-up program.
struct PublicVariables {
    bool glsystem = false; // true disables the 系統 pad and the operator-records bar
    bool gllogin = false;  // true disables the 發卡 pad and the operator-records bar
    bool gttrade = true;   // the password confirmation opens only while true
    QDate datestart;       // today minus 4 days
    QDate dateend;
    bool gosplash = false;
    // Settings in force at start, kept while the application object is created.
    QString gcoldtalk, gcolddir, gcoldpath, gcoldclasslib, gcoldescape;
    bool savedSettings = false;
};

PublicVariables& pub();

// What the start-up program does with the application object.
struct ApplicationHooks {
    std::function<bool()> create;  // creates oApp; false when no object could be made
    std::function<void()> run;     // oApp.do(): the whole run
    std::function<void()> release; // drops oApp
};

// The start-up program: binds the outside functions, makes the program's folder
// (the folder of `programFile`) current, creates the public variables and the
// application object, hands the run to it and tears everything down when it returns.
int startup(const QString& programFile, const ApplicationHooks& hooks);

} // namespace shell
