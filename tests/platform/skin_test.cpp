// The skin's panels and toolbar buttons keep what they drew: each looks as the style sheet draws
// a plain one of its kind, and follows a change of size, state or style sheet.
#include "platform/dbcombobox.h"
#include "platform/dblookupcombo.h"
#include "platform/dbspeedbutton.h"
#include "platform/skin.h"
#include "platform/skinpanel.h"
#include "tests/support/windows.h"

#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QStyle>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace varnok;
using platform::DBSpeedButton;
using platform::SkinPanel;

namespace {

// Both pictures are brought to one format, so that comparing them compares their pixels and cannot
// fail over a difference in how they are stored.
QImage look(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Both drawn again and again, with a change made to both between the rounds.
void expectAlike(QWidget* kept, QWidget* plain, const std::vector<std::pair<const char*, std::function<void()>>>& changes)
{
    // The changes add up: each one starts from the state the last one left. The first round
    // catches a kept picture that was not renewed after the change, the second catches a wrong one
    // being reused.
    for (const auto& [what, change] : changes) {
        change();
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(look(kept), look(plain)) << what << ", drawing " << round + 1;
    }
}

TEST(Skin, APanelLooksAsTheStyleSheetDrawsOne)
{
    QWidget window;
    window.setStyleSheet(platform::skinStyleSheet(platform::Skin::Window));
    window.resize(400, 300);
    auto* kept = new SkinPanel("kept", "true", &window);
    auto* plain = new QFrame(&window);
    // The style sheet selects frames by this property, so giving the plain frame the same value
    // puts it under the same rules as the panel.
    plain->setProperty("skinPanel", "true");
    auto* flat = new SkinPanel("flat", "flat", &window);
    auto* plainFlat = new QFrame(&window);
    plainFlat->setProperty("skinPanel", "flat");
    // Each pair always has equal sizes, since pictures of different sizes would never match. The
    // plain ones sit 100 pixels lower, which leaves room for the largest height used, 90.
    auto place = [&](int width, int height) {
        kept->setGeometry(0, 0, width, height);
        plain->setGeometry(0, 100, width, height);
        flat->setGeometry(200, 0, width / 2, height);
        plainFlat->setGeometry(200, 100, width / 2, height);
    };
    place(180, 60);
    test::showActive(&window);
    // The last change replaces the window's whole style sheet without touching size or state, so a
    // panel that renewed its picture only for those would still show the old skin.
    expectAlike(kept, plain,
                {{"as built", [] {}},
                 {"resized", [&] { place(150, 90); }},
                 {"another skin", [&] { window.setStyleSheet("QFrame[skinPanel=\"true\"] { background: #ff0000; }"); }}});
    // The red sheet has no rule for flat panels, so the real skin is put back before the flat pair
    // is compared.
    window.setStyleSheet(platform::skinStyleSheet(platform::Skin::Window));
    expectAlike(flat, plainFlat, {{"flat", [] {}}});
    EXPECT_NE(look(kept), look(flat));
}

TEST(Skin, AToolbarButtonLooksAsTheStyleSheetDrawsOne)
{
    QWidget window;
    window.setStyleSheet(platform::skinStyleSheet(platform::Skin::Window));
    window.resize(220, 100);
    // Action::None and no data source: the enabled state then changes only when the test changes
    // it.
    auto* kept = new DBSpeedButton("kept", "儲存F8", DBSpeedButton::Action::None, 0, &window);
    auto* plain = new QToolButton(&window);
    plain->setText("儲存F8");
    // The plain button is given by hand what it needs to match the other: raised only under the
    // pointer, caption under the icon, no focus, and the property that the style sheet looks for.
    plain->setAutoRaise(true);
    plain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    plain->setFocusPolicy(Qt::NoFocus);
    plain->setProperty("dbButton", true);
    for (QToolButton* b : {static_cast<QToolButton*>(kept), plain})
        b->setIcon(b->style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Away from where the pointer rests, which would hover one of them.
    kept->setGeometry(80, 40, 45, 45);
    plain->setGeometry(130, 40, 45, 45);
    test::showActive(&window);
    // The third step changes state and caption together, so a picture kept from either earlier
    // step would be wrong. The last step widens the button from 45 to 60 pixels with the new
    // caption still on it.
    expectAlike(kept, plain,
                {{"as built", [] {}},
                 {"disabled",
                  [&] {
                      kept->setEnabled(false);
                      plain->setEnabled(false);
                  }},
                 {"enabled with another caption",
                  [&] {
                      kept->setEnabled(true);
                      plain->setEnabled(true);
                      kept->setText("還原F9");
                      plain->setText("還原F9");
                  }},
                 {"wider",
                  [&] {
                      kept->resize(60, 45);
                      plain->resize(60, 45);
                  }}});
}

} // namespace

namespace {

TEST(Skin, AComboBoxLooksAsTheStyleSheetDrawsOne)
{
    QWidget window;
    window.setStyleSheet(platform::skinStyleSheet(platform::Skin::Window));
    window.resize(300, 200);
    auto* choice = new platform::DBComboBox("choice", false, &window);
    auto* typed = new platform::DBComboBox("typed", true, &window);
    auto* lookup = new platform::DBLookupCombo("lookup", &window);
    auto* plainChoice = new QComboBox(&window);
    auto* plainTyped = new QComboBox(&window);
    plainTyped->setEditable(true);
    auto* plainLookup = new QComboBox(&window);
    plainLookup->setEditable(true);
    // Only the first pair gets items. The editable pairs stay empty, so they are compared without
    // any text.
    for (QComboBox* box : {static_cast<QComboBox*>(choice), plainChoice})
        for (const char* word : {"日", "週", "月"})
            box->addItem(QString::fromUtf8(word));
    const QList<std::pair<QComboBox*, QComboBox*>> pairs = {
        {choice, plainChoice}, {typed, plainTyped}, {lookup, plainLookup}};
    // The rows start at 40, 80 and 120. Within a row the two boxes stand side by side, at 80 to
    // 179 and 190 to 289, so they never overlap.
    int y = 40;
    for (auto [kept, plain] : pairs) {
        kept->setGeometry(80, y, 100, 21);
        plain->setGeometry(190, y, 100, 21);
        y += 40;
    }
    test::showActive(&window);
    // The functions refer to this round's `kept` and `plain`, which is sound because expectAlike()
    // runs them before it returns.
    for (auto [kept, plain] : pairs)
        expectAlike(kept, plain,
                    {{"the first item",
                      [&] {
                          kept->setCurrentIndex(kept->count() ? 0 : -1);
                          plain->setCurrentIndex(plain->count() ? 0 : -1);
                      }},
                     {"another item",
                      [&] {
                          // For the filled pair this is index 2, the last of three words. For an
                          // empty box it is -1, which means no item, so those pairs simply stay as
                          // they were.
                          kept->setCurrentIndex(kept->count() - 1);
                          plain->setCurrentIndex(plain->count() - 1);
                      }},
                     {"disabled",
                      [&] {
                          kept->setEnabled(false);
                          plain->setEnabled(false);
                      }},
                     {"narrower",
                      [&] {
                          // The boxes are still disabled from the step before, so this compares a
                          // narrow disabled box.
                          kept->resize(70, 21);
                          plain->resize(70, 21);
                      }}});
}

} // namespace
