#include "monitor/deviceworker.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace monitor {

namespace {

// The released workers whose job in hand has not ended yet; the owner's thread only.
std::vector<std::unique_ptr<DeviceWorker>>& releasedWorkers()
{
    static std::vector<std::unique_ptr<DeviceWorker>> workers;
    return workers;
}

} // namespace

DeviceWorker::DeviceWorker(QObject* owner)
    : m_owner(owner)
{
    m_receiver = new QObject;
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

DeviceWorker::~DeviceWorker()
{
    // The jobs not yet begun are passed over, so that each hands back what it
    // holds; then the thread ends.
    *m_released = true;
    QThread* thread = &m_thread;
    post([thread] { thread->quit(); });
    m_thread.wait();
    // Results not yet handed back go with it, on this thread.
    delete m_receiver;
}

void DeviceWorker::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

void DeviceWorker::release(std::unique_ptr<DeviceWorker> worker)
{
    if (!worker)
        return;
    worker->m_owner = nullptr;
    *worker->m_released = true;
    if (worker->m_busy == 0)
        return; // nothing in hand: it ends here
    static const bool atExit = [] {
        // A worker whose job is still in hand when the program ends is waited for.
        qAddPostRoutine(&DeviceWorker::waitForReleased);
        return true;
    }();
    Q_UNUSED(atExit);
    releasedWorkers().push_back(std::move(worker));
}

void DeviceWorker::waitForReleased()
{
    // Each ends as its thread does: the job in hand, then the results dropped.
    std::vector<std::unique_ptr<DeviceWorker>> workers;
    workers.swap(releasedWorkers());
    workers.clear();
}

void DeviceWorker::finished()
{
    --m_busy;
    if (m_busy > 0 || !*m_released)
        return;
    // Ended: the worker goes once this result's call has returned.
    DeviceWorker* self = this;
    QTimer::singleShot(0, QCoreApplication::instance(), [self] {
        auto& workers = releasedWorkers();
        const auto it = std::find_if(workers.begin(), workers.end(), [self](const auto& w) { return w.get() == self; });
        if (it != workers.end())
            workers.erase(it);
    });
}

} // namespace monitor
