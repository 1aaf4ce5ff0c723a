#pragma once

#include <vector>

#include "platform/com/MediaInterfaces.h"

namespace pelmorant {

// A new media type with no attributes yet.
ComPtr<IMediaType> CreateMediaType();

// A stream descriptor with the stream's id and the types it offers; its media type handler
// has no current type until one is set.
ComPtr<IStreamDescriptor> CreateStreamDescriptor(std::uint32_t streamIdentifier,
                                                 const std::vector<ComPtr<IMediaType>>& types);

// A presentation descriptor over the given stream descriptors, none selected.
ComPtr<IPresentationDescriptor> CreatePresentationDescriptor(const std::vector<ComPtr<IStreamDescriptor>>& streams);

// A new sensor profile of a profile type and index, and a new empty collection of profiles.
ComPtr<ISensorProfile> CreateSensorProfile(const Guid& type, std::uint32_t index);
ComPtr<ISensorProfileCollection> CreateSensorProfileCollection();

}  // namespace pelmorant
