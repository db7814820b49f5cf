#pragma once

#include "cardreader/serialcomponent.h"

#include "platform/runtime/clock.h"

#include <QObject>

#include <memory>

namespace ostrel {

// Lets a host or a test put its own serial component and clock into a control.
// Reached with qobject_cast<ostrel::SerialHost*>(object).
class SerialHost {
public:
    virtual ~SerialHost() = default;
    // Puts `component` in place of the one in use; the control owns it.
    virtual void setSerialComponent(std::unique_ptr<SerialComponent> component) = 0;
    virtual SerialComponent& serialComponent() = 0;
    // The clock the link's time limits are measured on (not owned); nullptr: the system's.
    virtual void setLinkClock(rt::Clock* clock) = 0;
};

} // namespace ostrel

Q_DECLARE_INTERFACE(ostrel::SerialHost, "Varnel.Ostrel.SerialHost/1.0")
