#pragma once

#include "cardreader/ostrel.h"
#include "cardreader/testing/scriptedserial.h"

#include "platform/com/control.h"
#include "tests/support/testsupport.h"

#include <QMetaProperty>

namespace fixture {

class Site : public com::ClientSite {
public:
    bool ambientUserMode() const override { return userMode; }
    void onPropertyChanged(const QString& name) override { changed << name; }
    bool userMode = true;
    QStringList changed;
};

// A control on a scripted device and a test clock, with a container site.
struct Control {
    Control()
    {
        port = new ostrel::ScriptedSerial(&clock);
        control.setSerialComponent(std::unique_ptr<ostrel::SerialComponent>(port));
        control.setLinkClock(&clock);
        control.setClientSite(&site);
    }
    // Writes a property by name, as a container does.
    void setProperty(const char* name, const QVariant& value)
    {
        const QMetaObject* meta = control.metaObject();
        meta->property(meta->indexOfProperty(name)).write(&control, value);
    }
    // Script text "5>26 0A 0A; 1>41": after 5 bytes written answer 26 0A 0A, after 1 more answer 41.
    void script(const QString& text)
    {
        for (const QString& step : text.split(';', Qt::SkipEmptyParts)) {
            const QStringList parts = step.split('>');
            port->afterHex(parts.at(0).trimmed().toInt(), parts.value(1).remove(' '));
        }
    }
    testsupport::TestClock clock;
    ostrel::ScriptedSerial* port;
    Site site;
    ostrel::Ostrel control;
};

// The number of the COM error f raises, or 0.
inline qint64 errorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const com::ComError& e) {
        return e.number();
    }
    return 0;
}

} // namespace fixture
