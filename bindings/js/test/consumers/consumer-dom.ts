// The browser's ways to load, where the DOM's types are there.
import { instantiate } from 'vintrel';

export async function fromPage(): Promise<string> {
  const byUrl = await instantiate(new URL('/vintrel.wasm', 'https://example.org'));
  const byFetch = await instantiate(fetch('/vintrel.wasm'));
  const byResponse = await instantiate(await fetch('/vintrel.wasm'));
  const byModule = await instantiate(await WebAssembly.compileStreaming(fetch('/vintrel.wasm')));
  // @ts-expect-error: a number is no source
  await instantiate(42);
  return [byUrl, byFetch, byResponse, byModule].map((v) => v.evaluate(['+', '7', '5']).line).join();
}
