/*
 * Turns sources and settings into the plan a batch works through. One way in filters plain sources
 * by direction and orders them into items; the other has a compact list order itself and claim its
 * sources. Both then move the same settings into the plan.
 */
#include "batch_planning.h"

#include "core/batch/listed_items.h"

#include <utility>

PlannedBatch PlanBatch(const std::vector<PlanSource>& sources, BatchSettings settings)
{
    PlannedBatch planned;
    std::vector<std::pair<Conversion, const PlanSource*>> taken;
    for (const PlanSource& source : sources) {
        if (const std::optional<Conversion> conversion = ConversionFor(source.path, settings.direction))
            taken.emplace_back(*conversion, &source);
        else
            planned.leftOut.push_back(source.id);
    }
    BatchPlan& plan = planned.plan;
    plan.items.reserve(taken.size());
    // One pass per kind keeps the given order within it: a to MP3, b to WAV, c to MP3 become b, a,
    // c. A conversion missing here would lose its sources without listing them in leftOut.
    for (const Conversion conversion :
         {Conversion::ToWav, Conversion::ToMp3, Conversion::ToFlac, Conversion::ToOpus, Conversion::ToOgg})
        for (const auto& [kind, source] : taken)
            if (kind == conversion)
                plan.items.push_back(
                    {source->id, source->path, kind, source->targetFolder, source->outputFolder, source->track});
    for (const auto& [kind, source] : taken)
        plan.reserved.Claim(source->path);
    plan.options = std::move(settings.options);
    plan.encoder = std::move(settings.encoder);
    plan.workers = settings.workers;
    plan.playerFile = std::move(settings.playerFile);
    return planned;
}

BatchPlan PlanListedBatch(std::shared_ptr<ListedItems> items, BatchSettings settings)
{
    BatchPlan plan;
    // Both calls need items, which the move below leaves null.
    items->Order();
    items->ClaimSources(plan.reserved);
    plan.listed = std::move(items);
    plan.options = std::move(settings.options);
    plan.encoder = std::move(settings.encoder);
    plan.workers = settings.workers;
    plan.playerFile = std::move(settings.playerFile);
    return plan;
}

ConvertTo DirectionOf(Conversion conversion)
{
    switch (conversion) {
    case Conversion::ToMp3: return ConvertTo::Mp3;
    case Conversion::ToWav: return ConvertTo::Wav;
    case Conversion::ToFlac: return ConvertTo::Flac;
    case Conversion::ToOpus: return ConvertTo::Opus;
    case Conversion::ToOgg: return ConvertTo::Ogg;
    }
    return ConvertTo::Auto;
}
