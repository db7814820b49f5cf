#pragma once

// A list box that also accepts typed values (editable combo box).
//   auto* cbo = new tormic::MjIfCombo(this);
//   cbo->setRequery([cbo] { cbo->clear(); cbo->addItems(...); });
//   cbo->llimittolist = false;          // free typing allowed
//   QString typed = cbo->DisplayValue();
// Valid() is false when llimittolist is true and the typed text is not one of the items.

#include <QComboBox>
#include <functional>

namespace tormic {

class MjIfCombo : public QComboBox {
    Q_OBJECT
public:
    explicit MjIfCombo(QWidget* parent = nullptr);
    bool llimittolist = false;
    // The text in the edit part: typed or chosen.
    QString DisplayValue() const { return currentText(); }
    void setDisplayValue(const QString& text) { setEditText(text); }
    // Reloads the items through the function set with setRequery.
    void Requery();
    void setRequery(const std::function<void()>& fill) { m_requery = fill; }
    // True when the typed value may stand.
    bool Valid() const;

private:
    std::function<void()> m_requery;
};

} // namespace tormic
