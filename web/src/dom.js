// What every part of the page uses to make its elements and words: an element by its id, an
// element with its text, a count with its noun, and a list of sector statuses.
export const $ = (id) => document.getElementById(id);

export function text(tag, className, content) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  element.textContent = content;
  return element;
}

export const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;

export function statusList(statuses) {
  return statuses.map((status) => status.toString(16).toUpperCase().padStart(2, '0')).join(', ');
}
