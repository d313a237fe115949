#pragma once
// What the generator and the catalogue checks ask of the element kinds inside a pattern, without
// knowing the kinds (they sit above this folder): a growth pickup counts as one rescue, a row of
// strength blocks names the least strength it demands.

class IGrowthPickup
{
public:
    virtual ~IGrowthPickup() = default;
};

class IStrengthBlock
{
public:
    virtual ~IStrengthBlock() = default;
    // The smallest slot value of the row; -1 for a row with an empty slot.
    virtual int MinValue() const = 0;
    // The most the row can ask for: its smallest slot value with every strength chosen at run time
    // counted at the largest it can come out as.
    virtual int MostDemandingMinValue() const = 0;
    // How many slot values the row has; a row without any asks for no strength the generator can
    // ever rescue.
    virtual int ValueCount() const = 0;
};
