// Closing the count window with a document being inserted or edited: it asks whether to save
// when the document holds changes, and loses nothing it was not told to drop.
#include "tests/forms/count/countfixture.h"

#include "platform/dbcombobox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace varnok;
using data::DataSetState;
using platform::MessageButton;
using test::big5;

namespace {

const QString kQuestion = QStringLiteral("資料尚未存檔，是否存檔?");
// The number of the window's new document, on the fixture's day.
const char* const kNewNumber = "202612220001";

QString documentsOnServer(test::CountHost& h, const char* number)
{
    return h.scalar("select count(*) as V from PT_MASTER where MASTERBILLID = ?", {big5(number)});
}

int linesOnServer(test::CountHost& h, const char* number)
{
    return h.scalar("select count(*) as V from PT_SUB where MASTERBILLID = ?", {big5(number)}).toInt();
}

// F5 and the lines of subclass A01, made by "條件確定" as a clerk makes them.
int startDocumentWithLines(forms::TFormVarnok& f)
{
    test::key(&f, Qt::Key_F5);
    f.CDS_PTMaster.fieldByName("PD_ITEMID").setAsString("A01");
    QTest::mouseClick(f.bsSkinButton1, Qt::LeftButton);
    return f.CDS_PTSUB.recordCount();
}

enum class CloseBy { Button, CloseBox };

void closeWindow(forms::TFormVarnok& f, CloseBy how)
{
    if (how == CloseBy::Button)
        QTest::mouseClick(f.SpeedButtonN, Qt::LeftButton);
    else
        f.close();
}

} // namespace

// Each answer, by the close button and by the close box.
TEST(CountWindowClose, ANewDocumentWithLinesAsksAndDoesWhatTheAnswerSays)
{
    struct Case {
        MessageButton answer;
        bool closed;
        bool stored;
    };
    const Case cases[] = {
        {MessageButton::Yes, true, true},
        {MessageButton::No, true, false},
        {MessageButton::Cancel, false, false},
    };
    for (CloseBy how : {CloseBy::Button, CloseBy::CloseBox}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(how == CloseBy::Button ? "關閉" : "close box") + ", answer "
                         + std::to_string(int(c.answer)));
            test::ScriptedMessages boxes;
            test::CountHost host(test::freshDemoDatabase("closeanswer"));
            auto f = host.open();
            const int lines = startDocumentWithLines(*f);
            ASSERT_GT(lines, 10);
            ASSERT_EQ(f->CDS_PTMaster.fieldByName("MASTERBILLID").asString(), kNewNumber);

            boxes.answer(c.answer);
            closeWindow(*f, how);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, kQuestion);
            EXPECT_EQ(boxes.shown()[0].buttons, platform::MessageButtons::YesNoCancel);
            boxes.clear();
            EXPECT_EQ(f->isVisible(), !c.closed);
            if (c.closed) {
                EXPECT_EQ(f->result(), QDialog::Rejected);
            }
            EXPECT_EQ(documentsOnServer(host, kNewNumber), c.stored ? "1" : "0");
            EXPECT_EQ(linesOnServer(host, kNewNumber), c.stored ? lines : 0);
            if (c.closed)
                continue;

            // Cancel: the document is as it was, and saves as ever. (Escape is no close.)
            test::key(f.get(), Qt::Key_Escape);
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Insert);
            EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料新增狀態...");
            EXPECT_EQ(f->CDS_PTSUB.recordCount(), lines);
            test::key(f.get(), Qt::Key_F8);
            EXPECT_TRUE(boxes.take().empty());
            EXPECT_EQ(linesOnServer(host, kNewNumber), lines);
            closeWindow(*f, how);
            EXPECT_TRUE(boxes.take().empty());
            EXPECT_FALSE(f->isVisible());
        }
    }
}

// A save that is refused (no right to save, a line the server refuses) keeps the window open
// with the document still being inserted and every line in it; nothing reaches the server.
TEST(CountWindowClose, ARefusedSaveKeepsTheWindowAndTheDocument)
{
    struct Case {
        const char* name;
        hostkit::PermissionRow rights;
        bool lineRefused;
        const char* shown; // part of the second box's text
    };
    const Case cases[] = {
        {"no right to save", {"FormVarnok", 1, 1, 1, /*post*/ 0, 1, 1}, false, "權限不足...!"},
        {"a line refused", {"FormVarnok"}, true, "this line is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        test::CountHost host(test::freshDemoDatabase("closerefused"), c.rights);
        if (c.lineRefused) {
            host.exec("create exception LINE_REFUSED 'this line is refused'");
            host.exec("create trigger PT_SUB_REFUSE for PT_SUB before insert as begin exception LINE_REFUSED; end");
        }
        auto f = host.open();
        const int lines = startDocumentWithLines(*f);
        ASSERT_GT(lines, 10);

        boxes.answer(MessageButton::Yes);
        closeWindow(*f, CloseBy::Button);
        std::vector<QString> shown = boxes.take();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], kQuestion);
        EXPECT_TRUE(shown[1].contains(QString::fromUtf8(c.shown))) << shown[1].toStdString();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Insert);
        EXPECT_EQ(f->CDS_PTSUB.recordCount(), lines);
        // Every line still to be sent (the last one made may still be being inserted).
        EXPECT_EQ(f->CDS_PTSUB.changeCount() + int(f->CDS_PTSUB.state() == DataSetState::Insert), lines);
        EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER where MASTERBILLID starting with '20261222'"), "0");
        EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where MASTERBILLID starting with '20261222'"), "0");

        // Asked again, the clerk drops it.
        boxes.answer(MessageButton::No);
        closeWindow(*f, CloseBy::CloseBox);
        EXPECT_EQ(boxes.take(), std::vector<QString>{kQuestion});
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where MASTERBILLID starting with '20261222'"), "0");
    }
}

// What closes without a question: a browsed document, a new or edited one nobody changed. A
// value typed and not yet stored is a change.
TEST(CountWindowClose, OnlyADocumentWithChangesAsks)
{
    struct Case {
        const char* name;
        std::function<void(forms::TFormVarnok&)> before;
        bool asks;
    };
    const Case cases[] = {
        {"browsing", [](forms::TFormVarnok&) {}, false},
        {"new, untouched", [](forms::TFormVarnok& f) { test::key(&f, Qt::Key_F5); }, false},
        {"edited, untouched", [](forms::TFormVarnok& f) { test::key(&f, Qt::Key_F7); }, false},
        {"edited, a field changed",
         [](forms::TFormVarnok& f) {
             test::key(&f, Qt::Key_F7);
             f.CDS_PTMaster.fieldByName("PUT_IT").setAsString("Z9");
         },
         true},
        {"edited, a line changed",
         [](forms::TFormVarnok& f) {
             test::key(&f, Qt::Key_F7);
             f.CDS_PTSUB.edit();
             f.CDS_PTSUB.fieldByName("REMARK").setAsString("mine");
         },
         true},
        {"new, a location typed and not left",
         [](forms::TFormVarnok& f) {
             test::key(&f, Qt::Key_F5);
             QLineEdit* place = f.bsSkinDBComboBox2->lineEdit();
             place->setFocus(Qt::TabFocusReason);
             QTest::keyClicks(place, "Z9");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        test::CountHost host(test::freshDemoDatabase("closeunchanged"));
        const QString masters = host.scalar("select count(*) as V from PT_MASTER");
        auto f = host.open();
        c.before(*f);
        closeWindow(*f, CloseBy::Button);
        EXPECT_EQ(boxes.take(), c.asks ? std::vector<QString>{kQuestion} : std::vector<QString>{});
        // Unanswered, the question is a Cancel: the window stays with what was typed.
        EXPECT_EQ(f->isVisible(), c.asks);
        if (c.asks) {
            EXPECT_NE(f->CDS_PTMaster.state(), DataSetState::Browse);
        }
        EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER"), masters);
        EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER where PUT_IT = 'Z9'"), "0");
    }
}

// A user without the browse right may start a document in the second before the window fades
// out; the fade closes it without a question, and nothing is stored.
TEST(CountWindowClose, TheFadeOutAsksNothing)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("closefade"), {"FormVarnok", 1, 1, 1, 1, /*browse*/ 0, 1});
    auto f = host.open();
    test::key(f.get(), Qt::Key_F5);
    for (const char* product : {"A010001", "A010002"}) {
        f->CDS_PTSUB.append();
        f->CDS_PTSUB.fieldByName("PROD_ID").setAsString(QString::fromLatin1(product));
    }
    ASSERT_TRUE(f->Timer1->isActive()) << "the window faded before the document was made";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
    EXPECT_EQ(f->fadeSteps().size(), 25u);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(documentsOnServer(host, kNewNumber), "0");
    EXPECT_EQ(linesOnServer(host, kNewNumber), 0);
}

// Qt's own box: Yes, No and Cancel, and a box closed with Escape is a Cancel.
TEST(CountWindowClose, TheQuestionIsAYesNoCancelBox)
{
    test::CountHost host(test::freshDemoDatabase("closebox"));
    std::unique_ptr<forms::TFormVarnok> f;
    {
        test::ScriptedMessages quiet; // none is expected while the document is made
        f = host.open();
        startDocumentWithLines(*f);
    }
    // Answers the box that comes up, by Escape or by its No, noting what it showed.
    struct Answer {
        QString text;
        QStringList captions;
        QTimer poll;
        explicit Answer(bool escape)
        {
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [this, escape] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                poll.stop();
                text = box->text();
                for (QAbstractButton* b : box->buttons())
                    captions << b->text();
                captions.sort();
                if (escape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->button(QMessageBox::No)->click();
            });
            poll.start();
        }
    };

    {
        Answer escape(true);
        closeWindow(*f, CloseBy::Button);
        EXPECT_EQ(escape.text, kQuestion);
        EXPECT_EQ(escape.captions, QStringList({"&No", "&Yes", "Cancel"}));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Insert);
    }
    {
        Answer no(false);
        closeWindow(*f, CloseBy::CloseBox);
        EXPECT_EQ(no.text, kQuestion);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(documentsOnServer(host, kNewNumber), "0");
    }
}
