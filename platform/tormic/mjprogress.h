#pragma once

// Progress display of long work.
//
// A screen either places an MjProgressBar on itself (hidden until needed), or
// opens a progress window for the length of an operation:
//   tormic::MjProgressForm progress(this);
//   progress.mjprogressbar1->lblTitle->setText("正在下載...");
//   progress.show();
//   progress.mjprogressbar1->ReSet(total);
//   for (...) { ...; progress.mjprogressbar1->Update(done); }
//   progress.mjprogressbar1->Complete();
// Every call repaints at once (pending paint events are processed, input is not),
// so the work may run inside the screen's event.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

namespace tormic {

class MjProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit MjProgressBar(QWidget* parent = nullptr);
    // Starts at 0 of `total` steps (0 allowed).
    void ReSet(int total);
    // Shows `done` steps done; a value above the total shows it full.
    void Update(int done);
    // As Update, but repaints only when the shown percentage moves or the end
    // is reached, for jobs of many small steps.
    void Step(int done);
    // Shows it full.
    void Complete();
    // Repaints at most once in `ms` milliseconds (0, the default: at every
    // call), for work that reports faster than anyone can read. A call in
    // between keeps its values (total(), done()) and the bar shows them at the
    // next repaint, or as soon as the event loop runs.
    void setRepaintInterval(int ms);
    int total() const { return m_total; }
    int done() const { return m_done; }
    // The percentage shown, 0 to 100.
    int percent() const;

    QLabel* lblTitle = nullptr;
    QProgressBar* bar = nullptr;

private:
    void display(int percent);
    void repaintNow();
    int m_total = 0;
    int m_done = 0;
    int m_interval = 0;
    qint64 m_repaintedAt = 0;
    bool m_repainted = false;
};

class MjProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit MjProgressForm(QWidget* parent = nullptr);
    MjProgressBar* mjprogressbar1 = nullptr;
};

} // namespace tormic
