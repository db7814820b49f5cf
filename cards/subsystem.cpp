/*
 * Hooks card issue and registration into the application: it declares the tables first, then
 * registers a factory for each screen under a name. No screen is built here; a factory creates its
 * form, with the given parent, when it is called.
 */
#include "cards/schema_cards.h"
#include "cards/forms/getcard.h"
#include "cards/forms/initmima.h"
#include "cards/forms/newcard.h"
#include "cards/forms/newcard2.h"
#include "cards/forms/ordentry.h"
#include "cards/forms/timezone.h"
#include "cards/schema_intake.h"
#include "platform/tormic/mjapplication.h"

namespace cards {

// The tables, views and screens of card issue and registration.
void registerSubsystem()
{
    declareCardTables();
    declareIntakeTables();
    // The string is the key the form is registered under, so a renamed key must change wherever
    // the form is asked for by name.
    tormic::registerForm(QStringLiteral("initmima"), [](QWidget* parent) { return new FrmInitmima(parent); });
    tormic::registerForm(QStringLiteral("getcard"), [](QWidget* parent) { return FrmGetcard::create(parent); });
    tormic::registerForm(QStringLiteral("newcard2"), [](QWidget* parent) { return new FrmNewcard2(parent); });
    tormic::registerForm(QStringLiteral("newcard"), [](QWidget* parent) { return new FrmNewcard(parent); });
    tormic::registerForm(QStringLiteral("newcard1"), [](QWidget* parent) { return new FrmNewcard1(parent); });
    tormic::registerForm(QStringLiteral("ordentry"), [](QWidget* parent) { return new FrmOrderentry(parent); });
    tormic::registerForm(QStringLiteral("timezone"), [](QWidget* parent) { return new FrmTimezone(parent); });
}

} // namespace cards
