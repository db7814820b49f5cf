#pragma once

#include "monitor/comparison.h"
#include "platform/tormic/mjbaseform.h"

class QButtonGroup;
class QTableWidget;

namespace monitor {

class PictureBox;

// The swipe-picture comparison `txsh` ("用戶刷卡影像比對"): a person's
// swipes beside the picture the video monitor filed for each and the
// person's photograph. Reads only; the quick toolbar is off while it is open.
class FrmTxsh : public tormic::MjBaseForm {
    Q_OBJECT
public:
    explicit FrmTxsh(QWidget* parent = nullptr);
    ~FrmTxsh() override;

    bool Init() override;
    void Destroy() override;

    // The list the search dialog works on: the person list, or the swipe list
    // after a move in it.
    bool searchingSwipes() const { return m_searchSwipes; }

private:
    void loadPersons();
    void personChosen();
    // `keepChosen`: the chosen swipe stays chosen, with its picture, when it is
    // still listed; otherwise its picture goes.
    void loadSwipes(bool keepChosen = false);
    void swipeChosen();
    void setOrder(int option);
    void search();
    QString currentPerson() const;

    QTableWidget* m_persons = nullptr;
    QTableWidget* m_swipes = nullptr;
    PictureBox* m_filed = nullptr; // Image1
    PictureBox* m_photo = nullptr; // Image2
    QButtonGroup* m_order = nullptr;
    int m_option = 1;
    QString m_personWhere;
    QVariantList m_personBinds;
    QString m_swipeWhere;
    QVariantList m_swipeBinds;
    QList<ComparisonPerson> m_personRows;
    QList<PersonSwipe> m_swipeRows;
    bool m_searchSwipes = false;
};

} // namespace monitor
