/*
 * Turns a due list into count documents and records the plan behind them. makeDocuments drops the
 * products that open documents have come to list, lets partDue group the others, and for each
 * group appends a master record, generates its lines and posts it. The groups hold pointers into
 * the list they were parted from, so that list must outlive them unchanged. keepPlan runs last,
 * because it stores the numbers of the posted documents.
 */
#include "documents/plan/making.h"

#include "data/sql/turn.h"
#include "documents/core/clock.h"
#include "documents/core/overlap.h"

#include <QString>

#include <map>

namespace varnok::documents::plan {

namespace {

// The codes A1 and B2 become "A1,B2"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& codes)
{
    std::string out;
    for (const std::string& c : codes)
        out += (out.empty() ? "" : ",") + c;
    return out;
}

data::Value flag(bool on) { return data::Value::fromInt(on ? 1 : 0); }

void keepPlan(data::Connection& connection, const PlanRecord& plan, const std::vector<MadeDocument>& made)
{
    data::inTurns(connection, [&](data::Turn& turn) {
        // RDB$DATABASE holds exactly one row, so the select yields one id. It is fetched first
        // because the plan row and its document rows both carry it.
        const std::optional<std::vector<data::Value>> id =
            turn.first("select next value for GEN_PT_PLAN from RDB$DATABASE");
        const data::Value planId = (*id)[0];
        const ClassSettings& s = plan.settings;
        const DueFilters& f = plan.filters;
        // The bounds and counts are copied into the plan row, so later changes to the warehouse's
        // settings do not alter the record. The seed goes in as decimal text, since an unsigned
        // 64-bit number can exceed the signed range.
        turn.execute("insert into PT_PLAN (PLAN_ID, STOCK_ID, SEED, BY_CYCLE, BY_NO_STOCK, BY_SAMPLE, SAMPLE_SIZE, "
                     "SUBCLASSES, LOCATIONS, A_BOUND, B_BOUND, A_PER_YEAR, B_PER_YEAR, C_PER_YEAR, PER_LOCATION, "
                     "MAX_LINES, MADE_BY, MADE_AT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "cast(? as timestamp))",
                     {planId, data::Value::fromBytes(plan.warehouse), data::Value::fromBytes(std::to_string(f.seed)),
                      flag(f.cycle), flag(f.noStock), flag(f.sample), data::Value::fromInt(f.sampleSize),
                      data::Value::fromBytes(joined(f.subclasses)), data::Value::fromBytes(joined(f.locations)),
                      data::Value::fromDouble(s.bounds.a), data::Value::fromDouble(s.bounds.b),
                      data::Value::fromInt(s.counts.a), data::Value::fromInt(s.counts.b),
                      data::Value::fromInt(s.counts.c), flag(plan.parting.perLocation),
                      data::Value::fromInt(plan.parting.maxProducts), data::Value::fromBytes(plan.madeBy),
                      data::Value::fromBytes(
                          now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString())});
        data::Turn::Statement doc = turn.prepare("insert into PT_PLAN_DOC (PLAN_ID, MASTERBILLID) values (?, ?)");
        for (const MadeDocument& m : made)
            doc.execute({planId, data::Value::fromBytes(m.number)});
    });
}

} // namespace

std::vector<std::vector<const DueProduct*>> partDue(const std::vector<DueProduct>& due, const Parting& parting)
{
    std::map<std::string, std::vector<const DueProduct*>> byLocation;
    // Without perLocation every product falls under the empty key, which makes a single group
    // before cutting.
    for (const DueProduct& d : due)
        byLocation[parting.perLocation ? d.product.location : std::string()].push_back(&d);
    std::vector<std::vector<const DueProduct*>> out;
    for (auto& [location, products] : byLocation) {
        // A location is in the map only once it has a product, so piece is at least 1 and the loop
        // below advances. Seven products with a limit of 3 give pieces of 3, 3 and 1.
        const std::size_t piece = parting.maxProducts > 0 ? static_cast<std::size_t>(parting.maxProducts)
                                                          : products.size();
        for (std::size_t i = 0; i < products.size(); i += piece)
            out.emplace_back(products.begin() + static_cast<std::ptrdiff_t>(i),
                             products.begin() + static_cast<std::ptrdiff_t>(std::min(products.size(), i + piece)));
    }
    return out;
}

std::vector<MadeDocument> makeDocuments(CountDocuments& documents, const std::vector<DueProduct>& due,
                                        const PlanRecord& plan, std::vector<std::string>* leftOut)
{
    checkSettings(plan.settings);
    // The preview may be minutes old: what an open document took since then stays on it alone.
    const OpenListings open = openListings(documents.SQLConnection1, {.warehouse = plan.warehouse});
    std::vector<DueProduct> stillDue;
    for (const DueProduct& d : due) {
        // Names are appended to leftOut, so whatever the caller had in it stays.
        if (!open.count({d.product.product, plan.warehouse}))
            stillDue.push_back(d);
        else if (leftOut)
            leftOut->push_back(d.product.product);
    }
    std::vector<MadeDocument> made;
    data::ClientDataSet& master = documents.CDS_PTMaster;
    // stillDue is complete by now and must not change during the loop, as the groups point into
    // it.
    for (const std::vector<const DueProduct*>& group : partDue(stillDue, plan.parting)) {
        std::vector<std::string> products;
        for (const DueProduct* d : group)
            products.push_back(d->product.product);
        MadeDocument m;
        // Groups are never empty, and in a plan per location all products of a group share theirs,
        // so the first one speaks for all.
        m.location = plan.parting.perLocation ? group.front()->product.location : std::string();
        // Outside the try, so that cancel is called only for a record that was begun.
        master.append();
        try {
            master.fieldByName(QStringLiteral("STOCK_ID")).setAsBytes(plan.warehouse);
            if (plan.parting.perLocation) {
                // As a generation by location: the document names its location.
                master.fieldByName(QStringLiteral("PUT_IT")).setAsBytes(m.location);
                master.fieldByName(QStringLiteral("PT_KIND")).setAsString(QStringLiteral("1"));
            }
            documents.loadLines();
            documents.generateLinesOf(products, {}, {plan.filters.subclasses, plan.filters.locations});
            m.lines = documents.CDS_PTSUB.recordCount();
            master.post();
        } catch (...) {
            // Drops the record begun for this group. Rethrowing ends the run: later groups are not
            // tried and keepPlan is not reached.
            master.cancel();
            throw;
        }
        // Read after the post and copied before the next append moves the dataset to another
        // record.
        m.number = std::string(master.fieldByName(QStringLiteral("MASTERBILLID")).value().bytes());
        made.push_back(std::move(m));
    }
    // When every product was left out, no document exists and no plan is stored.
    if (!made.empty())
        keepPlan(documents.SQLConnection1, plan, made);
    return made;
}

} // namespace varnok::documents::plan
