// The server exchange of the main program grows here: servlet requests,
// submission, synchronisation, export and import.
namespace {
[[maybe_unused]] constexpr int kExchangePlaceholder = 0;
}
