# Build settings of start-up: the maker's server addresses and the purchase-report mask byte.
# Override on the cmake command line (-DGAME_DOCUMENT_SERVER=...) for another build; the host
# can also override them at run time (StartupConfig::applyJson).
set(GAME_DOCUMENT_SERVER "http://127.0.0.1:8080" CACHE STRING "base URL of the policy and catalogue documents")
set(GAME_POLICY_SERVER "http://127.0.0.1:8081" CACHE STRING "base URL of the terms and privacy pages")
set(GAME_CONSENT_INFO_HOST "127.0.0.1" CACHE STRING "host of the consent-information page (port 33364)")
set(GAME_BILL_SERVER_IP "127.0.0.1" CACHE STRING "IPv4 address of the purchase-report server")
set(GAME_BILL_MASK "0x6B" CACHE STRING "mask byte of the purchase-report payload")
