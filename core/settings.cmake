# Build settings of the application core: keys that must match the shipped saves and assets.
# Override on the cmake command line (-DGAME_DOWNLIST_KEY=...) for another build.
set(GAME_DOWNLIST_KEY "0x5A" CACHE STRING "byte key of the downloaded-image list")
set(GAME_SAVE_SCRAMBLE_KEY "tnk" CACHE STRING "three-character scramble key of the save files")
set(GAME_SEED_KEY "4730916285107364" CACHE STRING "sixteen-digit SEED key of the ciphered save text")
set(GAME_PACKED_TEXTURE_KEY "0x00000000,0x00000000,0x00000000,0x00000000"
    CACHE STRING "four 32-bit words of the packed-texture key")
# Web addresses the side panel opens (base URLs: scheme, host, optional port, no trailing "/").
set(GAME_MAKER_PAGE_URL "http://127.0.0.1:8083/tovelan" CACHE STRING "the maker's social page")
set(GAME_HELP_CENTRE_URL "http://127.0.0.1:8084" CACHE STRING "the maker's help centre (pages /hc/ko and /hc/en-us)")
set(GAME_WEB_SITE_URL "http://127.0.0.1:8085" CACHE STRING "the maker's web site")
