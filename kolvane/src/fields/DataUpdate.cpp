/*
 * Implements a record of one update: a kind, fixed arrays of numbers, pairs and texts, and
 * optional payloads held by unique_ptr. A null payload means that it was never set, which differs
 * from one that is set but empty. Setters store a copy of their argument and getters copy it out
 * again, so a record shares no payload with its caller or with another record.
 */
#include "kolvane/DataUpdate.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Makes a separate object, since a unique_ptr cannot be shared between two records. An absent
// payload stays absent.
template <class T> std::unique_ptr<T> Copy(const std::unique_ptr<T>& source) {
    return source ? std::make_unique<T>(*source) : nullptr;
}

// Gives a blob even for a count of 0, so the payload then counts as present with no bytes. A null
// pointer with a count above 0 still gives a blob of that size, but nothing is copied into it.
std::unique_ptr<CByteArray> MakeBlob(const void* data, DWORD count) {
    auto blob = std::make_unique<CByteArray>();
    blob->SetSize(count);
    if (count > 0 && data)
        std::copy_n(static_cast<const BYTE*>(data), count, blob->GetData());
    return blob;
}

// Returns false and leaves the target as it was when the payload was never set, so callers have to
// test the result before using the target.
template <class T> bool CopyOut(const std::unique_ptr<T>& payload, T& target) {
    if (!payload)
        return false;
    target = *payload;
    return true;
}

} // namespace

// Kind -1 marks a record that has not been given a kind yet. The numbers start at zero and the
// payloads as null.
CDataUpdate::CDataUpdate()
    : m_kind(-1), m_numbers{}, m_pairs{}, m_extraNumber(0), m_moreNumbers{} {}

CDataUpdate::CDataUpdate(const CDataUpdate& other)
    : m_kind(other.m_kind), m_extraNumber(other.m_extraNumber), m_extraText(other.m_extraText),
      m_blobArg1(Copy(other.m_blobArg1)), m_blobArg2(Copy(other.m_blobArg2)),
      m_shortMessage(Copy(other.m_shortMessage)), m_sessionId(Copy(other.m_sessionId)),
      m_configHeader(Copy(other.m_configHeader)), m_stringArray1(Copy(other.m_stringArray1)) {
    // The fixed arrays are copied here element by element; a member added to the class has to be
    // added both here and in operator=.
    std::copy(std::begin(other.m_numbers), std::end(other.m_numbers), m_numbers);
    std::copy(std::begin(other.m_pairs), std::end(other.m_pairs), m_pairs);
    std::copy(std::begin(other.m_texts), std::end(other.m_texts), m_texts);
    std::copy(std::begin(other.m_moreNumbers), std::end(other.m_moreNumbers), m_moreNumbers);
}

CDataUpdate& CDataUpdate::operator=(const CDataUpdate& other) {
    if (this == &other)
        return *this;
    // The payloads are copied before anything of this record changes, so a failed copy
    // leaves it whole.
    auto blob1 = Copy(other.m_blobArg1);
    auto blob2 = Copy(other.m_blobArg2);
    auto message = Copy(other.m_shortMessage);
    auto sessionId = Copy(other.m_sessionId);
    auto header = Copy(other.m_configHeader);
    auto strings = Copy(other.m_stringArray1);
    m_kind = other.m_kind;
    std::copy(std::begin(other.m_numbers), std::end(other.m_numbers), m_numbers);
    std::copy(std::begin(other.m_pairs), std::end(other.m_pairs), m_pairs);
    std::copy(std::begin(other.m_texts), std::end(other.m_texts), m_texts);
    m_extraNumber = other.m_extraNumber;
    m_extraText = other.m_extraText;
    std::copy(std::begin(other.m_moreNumbers), std::end(other.m_moreNumbers), m_moreNumbers);
    // Moving the pointers cannot fail. It also frees the old payloads, including those that the
    // other record does not have.
    m_blobArg1 = std::move(blob1);
    m_blobArg2 = std::move(blob2);
    m_shortMessage = std::move(message);
    m_sessionId = std::move(sessionId);
    m_configHeader = std::move(header);
    m_stringArray1 = std::move(strings);
    return *this;
}

CDataUpdate::~CDataUpdate() = default;

// Replaces an earlier blob as a whole; nothing is appended.
void CDataUpdate::SetBlobArg1(const void* data, DWORD count) {
    m_blobArg1 = MakeBlob(data, count);
}

void CDataUpdate::SetBlobArg2(const void* data, DWORD count) {
    m_blobArg2 = MakeBlob(data, count);
}

void CDataUpdate::SetConfigHeader(const sConfigObjectHeader& header) {
    m_configHeader = std::make_unique<sConfigObjectHeader>(header);
}

void CDataUpdate::SetShortMessage(const CShortMessage& message) {
    m_shortMessage = std::make_unique<CShortMessage>(message);
}

void CDataUpdate::SetStringWArray1(const CArray<StringW, const WCHAR*>& strings) {
    m_stringArray1 = std::make_unique<CArray<StringW, const WCHAR*>>(strings);
}

void CDataUpdate::SetSessionId(const CSessionID& id) {
    m_sessionId = std::make_unique<CSessionID>(id);
}

bool CDataUpdate::GetBlobArg1(CByteArray& blob) const {
    return CopyOut(m_blobArg1, blob);
}

bool CDataUpdate::GetBlobArg2(CByteArray& blob) const {
    return CopyOut(m_blobArg2, blob);
}

bool CDataUpdate::GetConfigHeader(sConfigObjectHeader& header) const {
    return CopyOut(m_configHeader, header);
}

bool CDataUpdate::GetShortMessage(CShortMessage& message) const {
    return CopyOut(m_shortMessage, message);
}

bool CDataUpdate::GetStringWArray1(CArray<StringW, const WCHAR*>& strings) const {
    return CopyOut(m_stringArray1, strings);
}

bool CDataUpdate::GetSessionId(CSessionID& id) const {
    return CopyOut(m_sessionId, id);
}
