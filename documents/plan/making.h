#pragma once

#include "documents/count/countdocuments.h"
#include "documents/plan/due.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnok::documents::plan {

/// How a plan's products are parted into documents.
struct Parting {
    /// One document per location (the product's PUT_ID), else one for the warehouse.
    bool perLocation = false;
    /// At most this many products a document; 0: no limit. A product's lines stay together.
    int maxProducts = 0;
};

/// A plan as it is kept with the documents it made.
struct PlanRecord {
    std::string warehouse;
    ClassSettings settings;
    DueFilters filters;
    Parting parting;
    std::string madeBy;
};

/// A count document made of a plan.
struct MadeDocument {
    std::string number;   ///< MASTERBILLID
    std::string location; ///< its location, of a plan per location
    int lines = 0;
};

/// The due products parted into groups as `parting` says: by location (in location order), each
/// cut into pieces of at most maxProducts, the products in the order of the due list.
std::vector<std::vector<const DueProduct*>> partDue(const std::vector<DueProduct>& due, const Parting& parting);

/// Makes the count documents of `due` in `documents` (open, nothing being edited): each a new
/// document of the warehouse, numbered and stamped as the count window does, with the lines its
/// generation makes for those products; a document per location also takes the location, as a
/// generation by location does. Each is posted on its own; then the plan is kept (PT_PLAN) with
/// the numbers made. A product that an open document lists in the warehouse by now (made since
/// the preview, here or on another workstation) is left out, and named in `leftOut` when given.
/// Throws on the first refusal, the documents made before it stay.
std::vector<MadeDocument> makeDocuments(CountDocuments& documents, const std::vector<DueProduct>& due,
                                        const PlanRecord& plan, std::vector<std::string>* leftOut = nullptr);

} // namespace varnok::documents::plan
