#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/component_def.h"
#include "rf/rf_file.h"

namespace korvex {

// What the simulator asks of the component library. Look-ups are per type letter ('L' or 'C');
// parts are ordered by value, and of equal distances the lower value wins.
class ComponentLookup {
  public:
    virtual ~ComponentLookup() = default;

    // The first part whose value differs from `value` by less than 1e-15.
    virtual std::optional<ComponentDef> exact(char type, double value) const = 0;
    // The part nearest to `value`.
    virtual std::optional<ComponentDef> nearest(char type, double value) const = 0;
    // From the part nearest to `value`, `steps` parts up (next) or down (previous), stopping at the
    // largest or smallest part.
    virtual std::optional<ComponentDef> next(char type, double value, int steps) const = 0;
    virtual std::optional<ComponentDef> previous(char type, double value, int steps) const = 0;
    // The part's measured two-port data. Throws korvex::Error with the cause when it cannot be read.
    virtual RFFilePtr partData(const ComponentDef& part) const = 0;
};

// A lookup over a list held in memory; the data of a part comes from `loader`.
class ComponentList : public ComponentLookup {
  public:
    using Loader = std::function<RFFilePtr(const ComponentDef&)>;
    ComponentList(std::vector<ComponentDef> parts, Loader loader);

    std::optional<ComponentDef> exact(char type, double value) const override;
    std::optional<ComponentDef> nearest(char type, double value) const override;
    std::optional<ComponentDef> next(char type, double value, int steps) const override;
    std::optional<ComponentDef> previous(char type, double value, int steps) const override;
    RFFilePtr partData(const ComponentDef& part) const override;

  private:
    std::vector<ComponentDef> ofType(char type) const;
    std::optional<ComponentDef> stepped(char type, double value, int steps) const;

    std::vector<ComponentDef> parts_;  // ascending by value
    Loader loader_;
};

}  // namespace korvex
