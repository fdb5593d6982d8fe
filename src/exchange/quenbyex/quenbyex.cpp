// Placeholder until the exchange library lands.
extern "C" int _QuenbyExchangeInit(int) { return 0; }
