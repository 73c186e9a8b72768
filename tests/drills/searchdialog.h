#pragma once

#include "forms/search/getdata.h"
#include "tests/forms/count/countfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace varnok::test {

/// Runs `user` against the search dialog once F1 has opened it, then returns; the dialog is
/// closed if `user` leaves it open.
inline void withSearchDialog(forms::TFormVarnok& w, std::function<void(forms::TFrmgetdata&)> user)
{
    // The offscreen platform does not hand the activation back when a dialog closes.
    showActive(&w);
    QTimer::singleShot(0, &w, [user] {
        if (!forms::Frmgetdata || !forms::Frmgetdata->isVisible()) {
            ADD_FAILURE() << "no search dialog";
            return;
        }
        forms::TFrmgetdata* d = forms::Frmgetdata;
        user(*d);
        if (d == forms::Frmgetdata && d->isVisible())
            d->close();
    });
    key(&w, Qt::Key_F1);
    // The closed dialog goes when control is back in the event loop; the test has none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// A search in the open dialog: field by position, match mode, text.
inline void search(forms::TFrmgetdata& d, int field, int mode, const QString& text)
{
    d.ComboBox1->setCurrentIndex(field);
    d.setMatchMode(mode);
    d.Edit1->setText(text);
    d.SpeedButton1->click();
}

} // namespace varnok::test
