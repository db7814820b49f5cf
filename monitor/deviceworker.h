#pragma once

// A thread of its own for the device exchanges of a monitor, so that a
// controller that is slow or silent never holds up the screen: one job at a
// time runs there, and its result comes back on the owner's thread through the
// event loop.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace monitor {

class DeviceWorker {
public:
    // `owner` receives the results; they are dropped once it is gone.
    explicit DeviceWorker(QObject* owner);
    // Waits for the job in hand to end (every device call is bounded); jobs
    // not yet begun are not run.
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Runs `job` on the worker's thread, then `done` with its result on the
    // owner's thread. The job must touch no table and show nothing. Whatever
    // the job and `done` hold is let go on the owner's thread, after the result
    // (or, when the owner is gone, in its place).
    template <typename R> void run(std::function<R()> job, std::function<void(R)> done)
    {
        ++m_busy;
        QPointer<QObject> receiver = m_receiver;
        std::shared_ptr<std::atomic_bool> released = m_released;
        post([this, receiver, released, job = std::move(job), done = std::move(done)]() mutable {
            // A job not yet begun when its worker was released is not run.
            auto result = std::make_shared<std::optional<R>>();
            if (!*released)
                *result = job();
            QMetaObject::invokeMethod(
                receiver,
                [this, job = std::move(job), done = std::move(done), result]() mutable {
                    if (m_owner && result->has_value())
                        done(std::move(**result));
                    job = nullptr;
                    done = nullptr;
                    finished();
                },
                Qt::QueuedConnection);
        });
    }

    // Hands the worker over to end on its own, without waiting: the job in
    // hand finishes on the worker's thread, what it returns is dropped, jobs not
    // yet begun are not run, and the worker goes once that job has ended.
    static void release(std::unique_ptr<DeviceWorker> worker);
    // Waits until every released worker has ended (at the program's exit).
    static void waitForReleased();

private:
    void post(std::function<void()> job);
    void finished();

    QPointer<QObject> m_owner;
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    QObject* m_receiver = nullptr; // lives on the owner's thread as long as the worker
    std::shared_ptr<std::atomic_bool> m_released = std::make_shared<std::atomic_bool>(false);
    int m_busy = 0; // jobs handed over whose result has not come back
};

} // namespace monitor
