#pragma once

#include "core/batch/batch_runner.h"
#include "core/batch/source_search.h"

#include <memory>
#include <vector>

/// A listed file a batch is asked to convert.
struct PlanSource {
    EntryId id = 0;
    QString path;
    /// Where its target goes instead of the options' choice (a kept tree); empty: the options.
    QString targetFolder = {};
    /// The output folder that tree lies below (see BatchPlan::Item).
    QString outputFolder = {};
    /// The track of an album image to convert, when the source is one.
    std::shared_ptr<const CueTrack> track = {};
};

/// How a batch converts what it is given.
struct BatchSettings {
    ConvertTo direction = ConvertTo::Auto;
    OutputSettings options;
    EncoderSettings encoder;
    int workers = 1;
    QString playerFile = {};  // skipped: it is being played
};

/// A batch's plan and the sources its direction does not take, which it leaves out.
struct PlannedBatch {
    BatchPlan plan;
    std::vector<EntryId> leftOut;
};

/// The plan of a batch, made here for the window and `convert` alike: each source becomes an
/// item with the conversion its direction gives it (ConversionFor), MP3s decoded first, then the
/// encodings, each kind in the order given; every source is claimed, so that no target of the
/// batch replaces another of its sources.
PlannedBatch PlanBatch(const std::vector<PlanSource>& sources, BatchSettings settings);

class ListedItems;
/// The plan of a batch of many files (`convert`), made as PlanBatch makes one from items listed
/// compactly (each source with its conversion already), which it puts in that order: a batch of
/// 10,000 files holds about what one of 1,000 does. Only sources a target could be named as are
/// claimed.
BatchPlan PlanListedBatch(std::shared_ptr<ListedItems> items, BatchSettings settings);

/// The direction that makes what a conversion makes.
ConvertTo DirectionOf(Conversion conversion);
