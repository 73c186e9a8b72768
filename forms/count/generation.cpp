// Filling a document with one line per stocked product that meets the header's condition.
#include "forms/count/formvarnok.h"

#include "data/textcodec.h"
#include "platform/dbradiogroup.h"
#include "platform/gauge.h"
#include "platform/eabort.h"
#include "platform/messages.h"

#include <QElapsedTimer>
#include <QGuiApplication>

namespace varnok::forms {
namespace {

data::Value big5(const char* utf8)
{
    return data::Value::fromBytes(data::toBig5(QString::fromUtf8(utf8)));
}

// The cycles a document's cycle covers, the longer taking in the shorter; none: no condition.
std::vector<const char*> coveredCycles(const QString& cycle)
{
    if (cycle == QStringLiteral("日"))
        return {"日"};
    if (cycle == QStringLiteral("週"))
        return {"週", "日"};
    if (cycle == QStringLiteral("月"))
        return {"月", "週", "日"};
    return {};
}

struct CursorWait {
    CursorWait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorWait() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void TFormVarnok::bsSkinButton1Click()
{
    // The normal cursor is back before any message of the command boundary appears.
    CursorWait wait;
    generateLines();
}

void TFormVarnok::generateLines()
{
    auto text = [this](const char* field) { return CDS_PTMaster.fieldByName(QString::fromLatin1(field)).asString(); };
    QString stock = text("STOCK_ID");
    if (stock.isEmpty()) {
        platform::showMessage(this, QStringLiteral("分倉代號不可空白..!"), platform::MessageStyle::Skinned,
                              platform::MessageType::Warning);
        throw platform::EAbort();
    }

    QString sql = QStringLiteral(
        "select A.PROD_ID, A.PROD_NAME, A.PROD_SCALE, A.PROD_BARCODE, A.UNITNAME, A.PUT_IT, A.PT_CLASS, "
        "A.STD_COST, A.AVG_COST, B.NOW_QTY, B.STOCK_ID "
        "from PRODUCT A left outer join STORE_QTY B on B.PROD_ID = A.PROD_ID and B.STOCK_ID = ? "
        "where A.FLAG = ? and A.STOCK_QTY = ?");
    std::vector<data::Value> params{CDS_PTMaster.fieldByName(QStringLiteral("STOCK_ID")).value(), big5("商品"),
                                    big5("Y")};
    switch (bsSkinDBRadioGroup1->itemIndex()) {
    case 0:
        if (!text("PD_ITEMID").isEmpty()) {
            sql += QStringLiteral(" and A.PD_ITEMID = ?");
            params.push_back(CDS_PTMaster.fieldByName(QStringLiteral("PD_ITEMID")).value());
        }
        break;
    case 1:
        // The location pick list is made of PUT_ID; the line takes the product's PUT_IT.
        if (!text("PUT_IT").isEmpty()) {
            sql += QStringLiteral(" and A.PUT_ID = ?");
            params.push_back(CDS_PTMaster.fieldByName(QStringLiteral("PUT_IT")).value());
        }
        break;
    case 2: {
        std::vector<const char*> cycles = coveredCycles(text("PT_CLASS"));
        if (!cycles.empty()) {
            QStringList marks;
            for (const char* c : cycles) {
                marks << QStringLiteral("?");
                params.push_back(big5(c));
            }
            sql += QStringLiteral(" and A.PT_CLASS in (%1)").arg(marks.join(QStringLiteral(", ")));
        }
        break;
    }
    default:
        break;
    }

    CDS_Query.close();
    CDS_Query.setCommandText(sql, std::move(params));
    CDS_Query.open();
    if (CDS_Query.isEmpty()) {
        platform::showMessage(this, QStringLiteral("條件內查無資料..!"), platform::MessageStyle::Skinned,
                              platform::MessageType::Warning);
        return;
    }

    const int rows = CDS_Query.recordCount();
    bsSkinGauge1->setMaxValue(rows);
    bsSkinGauge1->setProgress(0);

    // The platform refuses to fetch anew while changes are pending: undo them first.
    CDS_PTSUB.cancelUpdates();
    CDS_PTSUB.refresh();

    struct Copy {
        data::Field* line;
        int column;
    };
    const char* const copied[][2] = {
        {"PROD_ID", "PROD_ID"},   {"PROD_NAME", "PROD_NAME"},       {"PROD_SCALE", "PROD_SCALE"},
        {"UNITNAME", "UNITNAME"}, {"NOW_QTY", "NOW_QTY"},           {"STOCK_ID", "STOCK_ID"},
        {"PUT_IT", "PUT_IT"},     {"PT_CLASS", "PT_CLASS"},         {"PROD_BARCODE", "PROD_BARCODE"},
        {"STD_COST", "STD_COST"}, {"AVG_COST", "AVG_COST"},
    };
    std::vector<Copy> copies;
    for (const auto& c : copied)
        copies.push_back({&CDS_PTSUB.fieldByName(QString::fromLatin1(c[0])),
                          CDS_Query.fieldByName(QString::fromLatin1(c[1])).index()});

    // The clerk sees the lines arrive once per display frame: the grid and the window are told
    // and painted then, which shows the same progress as after every line without the view's
    // work for each one.
    data::ControlsDisabled held(CDS_PTSUB);
    // The gauge counts the rows taken, each before its line is made, and is set when the window
    // is painted (the bar formats its text at every change) and when the run ends, however.
    int taken = 0;
    struct GaugeAtEnd {
        platform::Gauge* gauge;
        const int& taken;
        ~GaugeAtEnd() { gauge->setProgress(taken); }
    } gaugeAtEnd{bsSkinGauge1, taken};
    QElapsedTimer sincePaint;
    sincePaint.start();
    for (int row = 0; row < rows; ++row) {
        ++taken;
        CDS_PTSUB.insert();
        for (const Copy& c : copies)
            c.line->setValue(CDS_Query.cell(row, c.column));
        if (sincePaint.elapsed() >= 16 || row + 1 == rows) {
            bsSkinGauge1->setProgress(taken);
            held.show();
            repaint();
            sincePaint.restart();
        }
    }
}

} // namespace varnok::forms
