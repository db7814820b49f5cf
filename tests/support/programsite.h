#pragma once

#include "tests/support/simulatedsite.h"

namespace devices {
class Registry;
}

namespace testsupport {

// A simulated site that the program itself talks to: the communication library
// bound from the build's program folder before the simulator starts, and
// released after the simulator has stopped.
class ProgramSite : public SimulatedSite {
public:
    using SimulatedSite::SimulatedSite;
    ~ProgramSite();

    // Binds the communication library, then starts the simulator. False with the reason in error().
    bool start();
    QString error() const { return m_bindError.isEmpty() ? SimulatedSite::error() : m_bindError; }

    // The site most device screens are tried on: 0005 on the network and 0012
    // on serial line COM3, both with the same password.
    static QList<Controller> netAndSerial(const QString& password = QStringLiteral("246810"));

    // Enters the controllers in the registry as the operator would: a network
    // one in network mode at its address, a serial one on its line. False when
    // the registry refuses a value.
    bool enterControllers(devices::Registry& registry) const;
    // The controllers entered and the doors in use marked, stored in the
    // program's registry. False when a step was refused.
    bool registerSite(const QList<int>& doorsInUse) const;
    // The program's communication defaults for this site: 9600 baud and the
    // controllers' password (that of the first controller), stored protected.
    bool storeCommDefaults() const;

    // Every controller answering again (no fault injected) with an empty card
    // list, cleared through the program's own exchange. False when one was not.
    bool clearCardLists();

private:
    QString m_bindError;
};

} // namespace testsupport
