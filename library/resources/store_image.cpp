// Embeds the read-only store image made by mkstoreimage at build time.
#include "preview/store/builtin_image.h"

#include "platform/embed.h"

#ifndef ZIVA_STORE_IMAGE_FILE
#error "ZIVA_STORE_IMAGE_FILE must name the image made by mkstoreimage"
#endif

PLATFORM_EMBED_FILE(ziva_store_image_begin, ziva_store_image_end, ZIVA_STORE_IMAGE_FILE);

extern "C" const uint8_t ziva_store_image_begin[];
extern "C" const uint8_t ziva_store_image_end[];

namespace ziva::preview {

std::span<const uint8_t> builtinStoreImage() {
  return {ziva_store_image_begin, static_cast<std::size_t>(ziva_store_image_end - ziva_store_image_begin)};
}

}  // namespace ziva::preview
