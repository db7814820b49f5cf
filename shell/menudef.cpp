/*
 * Holds the menus as plain data and answers the questions a menu display asks of them. Small
 * builders turn a prompt, an action and a condition into bars, and the pad functions assemble
 * these into fresh lists at each call, so no menu state is kept here. The builders store a
 * condition only as a kind and an argument; disabledBy tests it later against a MenuState. Prompts
 * carry their access key after \<, which widgetText translates and promptCaption strips. The list
 * of serial speeds feeds both the submenu and the search for the stored speed's mark, so the two
 * share one order.
 */
#include "shell/menudef.h"

#include "platform/runtime/profile.h"

#include <QRegularExpression>

namespace shell {

namespace {

// A bar built without a condition gets Cond::Never, which disabledBy answers with false in any
// state.
Bar bar(const QString& prompt, Act act, const QString& target = QString(), Condition cond = {},
    const QString& shortcut = QString())
{
    Bar b;
    b.prompt = prompt;
    b.act = act;
    b.target = target;
    b.cond = cond;
    b.shortcut = shortcut;
    return b;
}

// The target is the screen's name, while a FormOpen condition names the window: the bar that opens
// xueli is disabled by frmXueli.
Bar form(const QString& prompt, const QString& screen, Condition cond = {})
{
    return bar(prompt, Act::Form, screen, cond);
}

// Action and condition keep their defaults, None and Never, so a separator does nothing and is not
// tested against any state.
Bar separator()
{
    Bar b;
    b.separator = true;
    return b;
}

// For bars that may work only from the bare main window, such as backup and restore.
Condition any()
{
    return { Cond::AnyScreenOpen, QString() };
}

// Given the bar's own window, this keeps the menu from opening it a second time. The card pad
// passes frmOrderentry to bars of other screens, which are then blocked while that window is open.
Condition open(const QString& formName)
{
    return { Cond::FormOpen, formName };
}

Condition button(const QString& name)
{
    return { Cond::RecordButton, name };
}

// The button name is used twice, as the target to click and as the condition's argument, so the
// bar follows the very button it clicks. If cmdSave is absent or disabled, the bar for saving is
// disabled too.
Bar record(const QString& prompt, const QString& buttonName, const QString& shortcut = QString())
{
    return bar(prompt, Act::ClickButton, buttonName, button(buttonName), shortcut);
}

Pad pad(const QString& name, const QString& prompt, const QString& key, QList<Bar> bars, Condition cond = {})
{
    // The initialiser follows the field order of Pad, where the condition stands before the bars,
    // unlike in the parameters here. Moving a field of Pad needs the same move in this line.
    return Pad { name, prompt, key, cond, bars };
}

} // namespace

QList<Pad> mainMenuPads()
{
    QList<Pad> pads;
    // Most record bars here follow a toolbar button. Deleting has its own condition, because it
    // depends on the active screen's permission and not on the state of one button.
    pads << pad(QStringLiteral("padFile"), QStringLiteral("檔案(\\<F)"), QStringLiteral("Alt+F"),
        {
            record(QStringLiteral("新增(\\<N)"), QStringLiteral("cmdNew"), QStringLiteral("Ctrl+N")),
            record(QStringLiteral("關閉(\\<C)"), QStringLiteral("cmdClose")),
            separator(),
            record(QStringLiteral("保存(\\<S)"), QStringLiteral("cmdSave"), QStringLiteral("Ctrl+S")),
            record(QStringLiteral("還原(\\<R)"), QStringLiteral("cmdRestore"), QStringLiteral("Ctrl+E")),
            bar(QStringLiteral("刪除(\\<D)"), Act::Delete, QString(), { Cond::RecordDelete, QString() }),
            separator(),
            bar(QStringLiteral("報表列印(\\<P)..."), Act::Form, QStringLiteral("reports"), {},
                QStringLiteral("Ctrl+P")),
            bar(QStringLiteral("列印設置(\\<U)..."), Act::PageSetup),
            separator(),
            bar(QStringLiteral("退出(\\<X)"), Act::Exit, QString(), {}, QStringLiteral("Alt+Q")),
        });
    // These bars carry no condition, so disabledBy leaves them enabled whatever has the focus. The
    // targets are command names and must keep their exact spelling.
    pads << pad(QStringLiteral("padEdit"), QStringLiteral("編輯(\\<E)"), QStringLiteral("Alt+E"),
        {
            bar(QStringLiteral("取消(\\<U)"), Act::Edit, QStringLiteral("undo"), {}, QStringLiteral("Ctrl+Z")),
            bar(QStringLiteral("重新整理(\\<R)"), Act::Edit, QStringLiteral("redo"), {}, QStringLiteral("Ctrl+R")),
            separator(),
            bar(QStringLiteral("剪下(\\<T)"), Act::Edit, QStringLiteral("cut"), {}, QStringLiteral("Ctrl+X")),
            bar(QStringLiteral("複製(\\<C)"), Act::Edit, QStringLiteral("copy"), {}, QStringLiteral("Ctrl+C")),
            bar(QStringLiteral("貼上(\\<P)"), Act::Edit, QStringLiteral("paste"), {}, QStringLiteral("Ctrl+V")),
            separator(),
            bar(QStringLiteral("全部選定(\\<L)"), Act::Edit, QStringLiteral("selectAll"), {}, QStringLiteral("Ctrl+A")),
        });
    // The parent bar has no action and only holds the submenu. Each speed gives one entry, for
    // example the prompt 9600bps with the target 9600.
    Bar baud = bar(QStringLiteral("Baudrate(\\<B)"), Act::None, QString(), any());
    for (const QString& rate : baudRates())
        baud.sub << bar(rate + QStringLiteral("bps"), Act::Baud, rate);
    // The last argument disables the whole pad while glsystem is true, apart from the conditions
    // of its bars. The two image bars depend on tuxiang, which main sets from the presence of a
    // camera.
    pads << pad(QStringLiteral("padSystem"), QStringLiteral("系統(\\<S)"), QStringLiteral("Alt+S"),
        {
            baud,
            form(QStringLiteral("設置通訊密碼(\\<P)..."), QStringLiteral("setnetpwd")),
            form(QStringLiteral("設置時鐘(\\<T)..."), QStringLiteral("timer")),
            form(QStringLiteral("設置標題(\\<G)..."), QStringLiteral("title")),
            form(QStringLiteral("發佈短訊(\\<N)..."), QStringLiteral("news")),
            form(QStringLiteral("設置初始機號(\\<R)..."), QStringLiteral("reader2"), any()),
            form(QStringLiteral("設置門/控制器參數(\\<O)..."), QStringLiteral("option")),
            form(QStringLiteral("下載門/控制器參數(\\<F)..."), QStringLiteral("xiafa")),
            form(QStringLiteral("即時監控(\\<S)..."), QStringLiteral("online")),
            separator(),
            form(QStringLiteral("影像監控(\\<I)..."), QStringLiteral("tvctrl32"), { Cond::NoTuxiang, QString() }),
            form(QStringLiteral("用戶刷卡影像比對(\\<H)..."), QStringLiteral("txsh"), { Cond::NoTuxiang, QString() }),
        },
        { Cond::GlSystem, QString() });
    // The pad as a whole depends on gllogin. Within it the four initialisation bars are blocked by
    // frmOrderentry, the registration bar by any open screen.
    pads << pad(QStringLiteral("padCard"), QStringLiteral("發卡(\\<L)"), QStringLiteral("Alt+L"),
        {
            form(
                QStringLiteral("控制器初始化(\\<O)..."), QStringLiteral("door"), open(QStringLiteral("frmOrderentry"))),
            form(QStringLiteral("新卡初始化(\\<N)..."), QStringLiteral("newcard2"),
                open(QStringLiteral("frmOrderentry"))),
            form(QStringLiteral("新卡初始化─讀卡器(\\<K)..."), QStringLiteral("newcard"),
                open(QStringLiteral("frmOrderentry"))),
            form(QStringLiteral("新卡初始化─輸入卡號(\\<M)..."), QStringLiteral("newcard1"),
                open(QStringLiteral("frmOrderentry"))),
            separator(),
            form(QStringLiteral("設置初始密碼(\\<P)..."), QStringLiteral("initmima")),
            form(QStringLiteral("註冊/註銷(\\<R)..."), QStringLiteral("ordentry"), any()),
        },
        { Cond::GlLogin, QString() });
    pads << pad(QStringLiteral("padRead"), QStringLiteral("讀取(\\<C)"), QStringLiteral("Alt+C"),
        {
            form(QStringLiteral("讀取原始數據(\\<C)..."), QStringLiteral("rawdata")),
            form(QStringLiteral("導入原始數據(\\<G)..."), QStringLiteral("guiderawdata")),
            form(QStringLiteral("導出原始數據(\\<D)..."), QStringLiteral("daochu")),
        });
    // Shared by the people and attendance pads, so a bar added or changed here shows in both.
    const QList<Bar> lookups {
        form(QStringLiteral("學歷設置(\\<X)..."), QStringLiteral("xueli"), open(QStringLiteral("frmXueli"))),
        form(QStringLiteral("職稱設置(\\<Z)..."), QStringLiteral("zhiwu"), open(QStringLiteral("frmZhiwu"))),
        form(QStringLiteral("人員類別設置(\\<R)..."), QStringLiteral("rylb"), open(QStringLiteral("frmRylb"))),
        form(QStringLiteral("部門設置(\\<D)..."), QStringLiteral("department"), open(QStringLiteral("frmDepartment"))),
    };
    QList<Bar> people {
        bar(QStringLiteral("登錄(\\<L)..."), Act::Login, QString(), any()),
        form(QStringLiteral("更新密碼(\\<M)..."), QStringLiteral("chngpswd"), any()),
        separator(),
        form(QStringLiteral("系統管理員基本資料建立(\\<E)..."), QStringLiteral("employee"),
            { Cond::EmployeeBar, QStringLiteral("frmEmployee") }),
        form(QStringLiteral("人員數據匯入(\\<I)..."), QStringLiteral("importcust")),
    };
    // The order of these statements is the order in the menu: the lookup bars land after the
    // import bar and before the customer bar.
    people << lookups;
    people << form(
        QStringLiteral("基本資料建立(\\<C)..."), QStringLiteral("customer"), open(QStringLiteral("frmCustomer")))
           << separator() << bar(QStringLiteral("數據維護(\\<W)"), Act::Maintenance, QString(), any())
           << form(QStringLiteral("數據備份(\\<B)..."), QStringLiteral("beifen"), any())
           << form(QStringLiteral("還原數據(\\<H)..."), QStringLiteral("huifu"), any());
    pads << pad(QStringLiteral("padPeople"), QStringLiteral("人員(\\<U)"), QStringLiteral("Alt+U"), people);
    QList<Bar> attendance {
        form(QStringLiteral("節假日設定(\\<H)..."), QStringLiteral("holiday")),
        form(QStringLiteral("遲到/早退/加班設定(\\<I)..."), QStringLiteral("cdzt")),
    };
    attendance << lookups;
    attendance << form(
        QStringLiteral("班別設置(\\<P)..."), QStringLiteral("planwork"), open(QStringLiteral("frmPlanwork")))
               << separator() << form(QStringLiteral("用戶請假登記(\\<S)..."), QStringLiteral("dengji"))
               << form(QStringLiteral("用戶班別預排(\\<Y)..."), QStringLiteral("yplanwork"))
               << form(QStringLiteral("用戶考勤審核(\\<V)..."), QStringLiteral("verification"))
               << form(QStringLiteral("考勤數據匯總(\\<T)..."), QStringLiteral("kqhz"))
               << form(QStringLiteral("人員工資變動(\\<G)..."), QStringLiteral("gzbd"))
               << form(QStringLiteral("月末考勤數據處理(\\<C)..."), QStringLiteral("yuechuli"),
                      open(QStringLiteral("frmYuechuli")));
    pads << pad(QStringLiteral("padAttendance"), QStringLiteral("考勤(\\<V)"), QStringLiteral("Alt+V"), attendance);
    pads << pad(QStringLiteral("padHelp"), QStringLiteral("說明(\\<H)"), QStringLiteral("Alt+H"),
        {
            form(QStringLiteral("關於...(\\<A)"), QStringLiteral("aboutbox")),
            form(QStringLiteral("設置背景圖片(\\<B)..."), QStringLiteral("setpicture")),
        });
    return pads;
}

// Not part of mainMenuPads, so a caller has to add it itself. Its bars are all built by record and
// so depend on the toolbar of the active screen.
Pad navigationPad()
{
    return pad(QStringLiteral("padNavigation"), QStringLiteral("游標(\\<N)"), QStringLiteral("Alt+N"),
        {
            record(QStringLiteral("第一條記錄(\\<F)"), QStringLiteral("cmdFirst"), QStringLiteral("Ctrl+Home")),
            record(QStringLiteral("上一條記錄(\\<P)"), QStringLiteral("cmdPrior"), QStringLiteral("Ctrl+PgUp")),
            record(QStringLiteral("下一條記錄(\\<X)"), QStringLiteral("cmdNext"), QStringLiteral("Ctrl+PgDn")),
            record(QStringLiteral("最後一條記錄(\\<L)"), QStringLiteral("cmdLast"), QStringLiteral("Ctrl+End")),
        });
}

// Serves pads and bars alike but looks at one condition only. A pad's condition is not combined
// with those of its bars, so each has to be tested for itself.
bool disabledBy(const Condition& c, const MenuState& s)
{
    switch (c.kind) {
    case Cond::Never:
        return false;
    case Cond::AnyScreenOpen:
        return s.anyScreenOpen();
    case Cond::FormOpen:
        return s.formOpen(c.arg);
    case Cond::RecordButton:
        // The active screen is asked for first; without one the toolbar is not queried at all.
        return !s.formisobject() || !s.toolbarenabled(c.arg);
    case Cond::RecordDelete:
        // Screen, toolbar and permission are asked for in this order, and the first one lacking
        // settles the answer.
        return !s.formisobject() || !s.toolbarPresent() || !s.allowDelete();
    case Cond::NoTuxiang:
        return !s.tuxiang();
    case Cond::EmployeeBar:
        return s.formOpen(c.arg) || s.glsystem() || s.gllogin();
    case Cond::GlSystem:
        return s.glsystem();
    case Cond::GlLogin:
        return s.gllogin();
    }
    // Reached only by a value outside the listed kinds, which then counts as enabled. As the
    // switch has no default label, a compiler can warn when a new kind lacks its case.
    return false;
}

QString widgetText(const QString& prompt)
{
    QString text = prompt;
    // Doubling must come before the access key is marked, or the new "&" would be doubled as well.
    // "A&B(\<C)" becomes "A&&B(\<C)" and then "A&&B(&C)".
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    text.replace(QLatin1String("\\<"), QLatin1String("&"));
    return text;
}

QString promptCaption(const QString& prompt)
{
    QString text = prompt.trimmed();
    // The dots go first because the pattern below matches only at the end of the text:
    // "即時監控(\<S)..." becomes "即時監控(\<S)", then "即時監控".
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    // Matches one character after \< in brackets at the very end. Being static, the pattern is
    // built once and used again by later calls.
    static const QRegularExpression accessKey(QStringLiteral("\\(\\\\<.\\)$"));
    text.remove(accessKey);
    // Covers a marker inside the wording itself, where the letter has to stay: "E\<xit" gives
    // "Exit".
    text.remove(QLatin1String("\\<"));
    return text.trimmed();
}

// The order matters: the submenu is built in it and markedBaudBar returns a position in it. A new
// speed therefore shifts the numbers of those after it.
QStringList baudRates()
{
    return { QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200") };
}

int markedBaudBar()
{
    const QString text = rt::iniText(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), 6);
    if (text.isEmpty())
        return 0;
    const qint64 n = rt::leadingNumber(text);
    // The setting is compared as a number written out again, not as the stored text. 9600 is found
    // at index 2 and gives bar 3; an unlisted speed gives -1 and so 0, the same answer as for an
    // empty setting.
    const int index = baudRates().indexOf(QString::number(n));
    return index + 1;
}

// The values stand in the order of kQuickButtons, so the second level grants cmdSendCard alone.
// Four times false for the third level is a definite answer and differs from nullopt, which an
// empty or unknown level gives; a caller must test for a value before it reads the array.
std::optional<std::array<bool, 4>> quickButtonsForLevel(const QString& level)
{
    const QString l = level.trimmed();
    if (l == QStringLiteral("一級操作"))
        return std::array<bool, 4> { true, true, true, true };
    if (l == QStringLiteral("二級操作"))
        return std::array<bool, 4> { false, false, false, true };
    if (l == QStringLiteral("三級操作"))
        return std::array<bool, 4> { false, false, false, false };
    return std::nullopt;
}

} // namespace shell
