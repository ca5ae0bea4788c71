/*
 * Stores small value types as a fixed run of integers: points, sizes and rectangles as 32-bit
 * ones, colours as four 16-bit ones. Each Read takes the fields in the order its Write puts them,
 * so the two must change together. The chains stop at the first failure, and a Read that fails
 * midway leaves the earlier fields already changed.
 */
#include "ostrel/Values.h"

#include <utility>

bool zelPoint::Write(IZELDataSink* sink) const {
    return sink->WriteInt32(x) && sink->WriteInt32(y);
}

bool zelPoint::Read(IZELDataSource* source) {
    return source->ReadInt32(&x) && source->ReadInt32(&y);
}

bool zelSize::Write(IZELDataSink* sink) const {
    return sink->WriteInt32(width) && sink->WriteInt32(height);
}

bool zelSize::Read(IZELDataSource* source) {
    return source->ReadInt32(&width) && source->ReadInt32(&height);
}

void zelRect::Normalise() {
    // A left of 5 and a right of 2 become 2 and 5; equal edges stay as they are.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

bool zelRect::Write(IZELDataSink* sink) const {
    return sink->WriteInt32(left) && sink->WriteInt32(top) && sink->WriteInt32(right) &&
           sink->WriteInt32(bottom);
}

bool zelRect::Read(IZELDataSource* source) {
    return source->ReadInt32(&left) && source->ReadInt32(&top) && source->ReadInt32(&right) &&
           source->ReadInt32(&bottom);
}

bool zelColour::Write(IZELDataSink* sink) const {
    return sink->WriteUInt16(first) && sink->WriteUInt16(second) && sink->WriteUInt16(third) &&
           sink->WriteUInt16(fourth);
}

bool zelColour::Read(IZELDataSource* source) {
    return source->ReadUInt16(&first) && source->ReadUInt16(&second) &&
           source->ReadUInt16(&third) && source->ReadUInt16(&fourth);
}
