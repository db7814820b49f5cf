#include "monitor/deviceworker.h"

namespace monitor {

DeviceWorker::DeviceWorker(QObject* owner)
    : m_owner(owner)
{
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

DeviceWorker::~DeviceWorker()
{
    m_thread.quit();
    m_thread.wait();
}

void DeviceWorker::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

} // namespace monitor
