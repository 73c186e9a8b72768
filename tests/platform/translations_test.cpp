// The clerk's language: Qt's own dialogs speak it once the translations are installed, the
// message boxes keep the seed's captions, and our English texts come out in Chinese.
#include "platform/command.h"
#include "platform/messages.h"
#include "platform/translations.h"
#include "tests/support/qtgtest.h"
#include "tests/support/scriptedmessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace varnok;

namespace {

// findChildren walks the whole widget tree and does not look at visibility, so captions of nested
// and hidden buttons are in the list too.
QStringList buttonTexts(const QWidget& w)
{
    QStringList texts;
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        texts << b->text();
    return texts;
}

// T has to be named by the caller, and get is the getter to call on each child: QLabel::text for
// labels, QGroupBox::title for group boxes.
template <typename T>
QStringList texts(const QWidget& w, QString (T::*get)() const)
{
    QStringList out;
    for (const T* c : w.findChildren<T*>())
        out << (c->*get)();
    return out;
}

// The file dialog of the PDF export, drawn by Qt itself.
QStringList saveDialogTexts()
{
    QFileDialog dialog;
    // A native dialog is not made of Qt widgets: there would be no children to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QStringList all = buttonTexts(dialog) + texts<QLabel>(dialog, &QLabel::text);
    dialog.close();
    return all;
}

QStringList printDialogTexts()
{
    // Declared before the dialog, which keeps a pointer to it, and so destroyed after it.
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintToFile);
    dialog.show();
    QStringList all = buttonTexts(dialog) + texts<QGroupBox>(dialog, &QGroupBox::title);
    dialog.close();
    return all;
}

// A Yes/No question through the platform's own port, answered No by the test; the captions of
// the box's buttons.
QStringList questionButtons()
{
    QStringList captions;
    // Has to be queued before askYesNo, which returns only once the box is answered; the shot then
    // fires in the box's own event loop. Capturing captions by reference works because this
    // function is still waiting there.
    QTimer::singleShot(0, [&captions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        box->button(QMessageBox::No)->click();
    });
    const platform::MessageButton answer = platform::askYesNo(nullptr, QStringLiteral("資料尚未存檔，是否存檔?"));
    EXPECT_EQ(answer, platform::MessageButton::No);
    // The order of the buttons depends on the style and platform; sorting gives a fixed order to
    // compare.
    captions.sort();
    return captions;
}

QString unknownErrorText()
{
    test::ScriptedMessages boxes;
    // An int carries no message text, so what is shown can only be the fixed text for unknown
    // errors.
    platform::runCommand(nullptr, [] { throw 42; });
    const std::vector<QString> shown = boxes.take();
    // No box, or more than one, gives an empty string, which matches neither text the test
    // expects.
    return shown.size() == 1 ? shown.front() : QString();
}

TEST(Translations, QtsOwnDialogsSpeakTheClerksLanguage)
{
    // Taken before any translator is installed. It proves that "&Save" is a caption this dialog
    // really has, so its absence further down means something.
    const QStringList english = saveDialogTexts();
    EXPECT_TRUE(english.contains(QStringLiteral("&Save"))) << english.join('|').toStdString();

    // An optional, so that the guard can be ended in the middle of the test with reset().
    std::optional<platform::Translations> translations(std::in_place);
    ASSERT_TRUE(translations->qtInstalled()) << "qtbase_zh_TW.qm is missing: install qt6-translations-l10n";
    // Each call builds a new dialog, so its captions are looked up with the translators installed
    // at that moment.
    const QStringList chinese = saveDialogTexts();
    EXPECT_FALSE(chinese.contains(QStringLiteral("&Save")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("儲存(&S)"))) << chinese.join('|').toStdString();
    EXPECT_TRUE(chinese.contains(QStringLiteral("尋找於："))) << chinese.join('|').toStdString();

    const QStringList print = printDialogTexts();
    EXPECT_TRUE(print.contains(QStringLiteral("印表機"))) << print.join('|').toStdString();
    EXPECT_TRUE(print.contains(QStringLiteral("列印(&P)"))) << print.join('|').toStdString();
    EXPECT_FALSE(print.contains(QStringLiteral("Printer")));

    // Gone with the guard.
    translations.reset();
    EXPECT_TRUE(saveDialogTexts().contains(QStringLiteral("&Save")));
}

TEST(Translations, MessageBoxesKeepTheSeedsCaptions)
{
    const platform::Translations translations;
    // The captions stay English although the translations are installed; "&No" comes first because
    // the list is sorted.
    EXPECT_EQ(questionButtons(), QStringList({QStringLiteral("&No"), QStringLiteral("&Yes")}));
}

TEST(Translations, OurEnglishTextsComeOutInChinese)
{
    // Has to run before the guard below exists: without a translator the source text itself is
    // shown.
    EXPECT_EQ(unknownErrorText(), QStringLiteral("Unknown error"));
    const platform::Translations translations;
    EXPECT_EQ(unknownErrorText(), QStringLiteral("發生無法辨識的錯誤..!"));
}

} // namespace
