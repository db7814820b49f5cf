#pragma once

// A page of the parameter editor `option` (FrmOption).
//
// How a page is made and what the editor calls on it:
//   - Derive from OptionPage; the constructor builds the controls (it may read the
//     tables, but no door is current yet). The page reads the editor's shared state
//     through state() at any time: nodedoorid / door(), nodesetid / controller(),
//     ncommport, cnettype, cip, gnBaudRate, doorMode, shouquanDoor().
//   - Register a factory for its page number (1 "門參數" .. 7 "控制器參數") before the
//     editor is built, e.g. from registerSubsystem():
//       devices::registerOptionPage(5, [](const OptionState& s, QWidget* p) { return new UsegroupPage(s, p); });
//     A page without a factory shows as an empty page.
//   - redraw(): a node of the tree was chosen (state() already holds the new door
//     or controller) or page 1 was brought forward: show the tables' values. Called
//     on every page, enabled or not, whichever page is in front.
//   - activate(): the page was brought to the front.
//   - doorChosen(): another door was chosen while this page is in front (after
//     redraw()). Pages 3, 4 and 5 refresh here; the default does nothing.
//   - save(): store any edit the page holds back (row-buffered tables). Called
//     before another node is made current and when the editor closes. False when
//     the store failed (the page has told the operator).
//   - revert(): drop any edit held back.
// While a controller node is current the editor disables pages 1 to 6 and enables
// page 7; while a door node is current the other way round.

#include "devices/paramedit.h"

#include <QWidget>
#include <functional>

namespace devices {

class OptionPage : public QWidget {
    Q_OBJECT
public:
    OptionPage(const OptionState& state, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_state(state)
    {
    }
    virtual void redraw() { }
    virtual void activate() { }
    virtual void doorChosen() { }
    virtual bool save() { return true; }
    virtual void revert() { }

    const OptionState& state() const { return m_state; }

private:
    const OptionState& m_state;
};

using OptionPageFactory = std::function<OptionPage*(const OptionState& state, QWidget* parent)>;

// Sets the factory of page `page` (1 to 7); a later call replaces an earlier one.
void registerOptionPage(int page, const OptionPageFactory& factory);
// The factory of a page, empty when none was registered.
OptionPageFactory optionPageFactory(int page);

} // namespace devices
