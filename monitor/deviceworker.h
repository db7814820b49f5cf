#pragma once

// A thread of its own for the device exchanges of a monitor, so that a
// controller that is slow or silent never holds up the screen: one job at a
// time runs there, and its result comes back on the owner's thread through the
// event loop.

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace monitor {

class DeviceWorker {
public:
    // `owner` receives the results; they are dropped once it is gone.
    explicit DeviceWorker(QObject* owner);
    // Waits for the job in hand to end (every device call is bounded).
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Runs `job` on the worker's thread, then `done` with its result on the
    // owner's thread. The job must touch no table and show nothing.
    template <typename R> void run(std::function<R()> job, std::function<void(R)> done)
    {
        QObject* owner = m_owner;
        post([owner, job = std::move(job), done = std::move(done)] {
            auto result = std::make_shared<R>(job());
            QMetaObject::invokeMethod(owner, [done, result] { done(*result); }, Qt::QueuedConnection);
        });
    }

private:
    void post(std::function<void()> job);

    QObject* m_owner;
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
};

} // namespace monitor
