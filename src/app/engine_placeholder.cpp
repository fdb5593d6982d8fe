// Placeholder: the engine aggregate lands with the transmit chain.
namespace velmora {}
