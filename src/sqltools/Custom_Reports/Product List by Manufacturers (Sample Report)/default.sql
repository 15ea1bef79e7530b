SELECT IFNULL(NULLIF(m.name, ''), '(No Manufacturer)') AS manufacturer, p.product_id, p.model, IFNULL(pd.name, '') AS name,
  p.quantity, p.price
FROM /*PREFIX*/product p
LEFT JOIN /*PREFIX*/product_description pd
  ON pd.product_id = p.product_id AND pd.language_id = /*CURRENT_LANGUAGE_ID*/
LEFT JOIN /*PREFIX*/manufacturer m ON m.manufacturer_id = p.manufacturer_id
WHERE p.product_id /*PRODUCTS_ID_LIST*/
ORDER BY manufacturer, pd.name, p.product_id
